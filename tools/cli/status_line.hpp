// The text of the live status line, fitted to the terminal's width: the
// longest form that fits, fields shortened and then left out in order of
// importance, so that the line never wraps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "search/calendar.hpp"

namespace tarn_cli {

struct StatusFields {
    double fraction = 0;                // of the seeds, 0 to 1
    std::optional<tarn::WalkDate> day;  // the day being written
    int hour = -1, minute = -1;         // with the day, on searches of one day
    uint64_t lines = 0;
    double seedsPerSecond = 0;  // 0: not known yet
    double secondsLeft = 0;
};

// At most `width` - 1 columns: a line that fills the last column makes some
// terminals wrap.
std::string statusLine(const StatusFields& fields, std::size_t width);

}  // namespace tarn_cli
