// Numbers as a person reads them: durations, byte counts, large counts,
// dates; and the parsing of the limits a person writes ("36h", "10G").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "search/calendar.hpp"

namespace tarn_engine {

std::string formatDuration(double seconds);  // "0.4 s", "12 min 5 s", "3 h 20 min", "2 days 4 h"
std::string formatBytes(double bytes);       // "812 B", "9.6 KB", "22.1 GB" (powers of 1000)
std::string formatCount(uint64_t n);         // "1,234,567"
// The count and its noun, singular for one: "1 line", "1,234 lines".
std::string countOf(uint64_t n, std::string_view noun);
std::string formatRate(double perSecond);    // "5.10 M", "950"
std::string formatDate(const tarn::WalkDate& date);  // "2004-04-29"

// "90" or "90s", "15m", "36h", "2d": seconds.
std::optional<double> parseDuration(std::string_view text);
// "5000", "500K", "10G", "1T" (powers of 1000; "KB"/"GB" accepted too): bytes.
std::optional<double> parseBytes(std::string_view text);

}  // namespace tarn_engine
