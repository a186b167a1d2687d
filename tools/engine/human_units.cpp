/*
 * Turns durations, byte counts, counts, rates and dates into short text, and reads durations and
 * sizes back from text a person typed. The formatters for quantities choose a unit by magnitude.
 * Both parsers share a splitter that yields the leading number and its lower-cased unit, then
 * scale the number to seconds or bytes themselves; text they do not understand gives nullopt. No
 * state is kept between calls.
 */
#include "engine/human_units.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

namespace tarn_engine {
namespace {

// `fmt` must consume exactly one double; text beyond 63 characters is cut off.
std::string printf1(const char* fmt, double v) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, v);
    return text;
}

// The number at the front of `text` and the unit after it, lower-cased.
bool splitNumber(std::string_view text, double& value, std::string& unit) {
    std::string s(text);
    std::size_t used = 0;
    try {
        // stod throws when no number leads the text or it is out of range. `used` is where it
        // stopped: "10 GB" gives 10 and, with the space dropped, "gb".
        value = std::stod(s, &used);
    } catch (...) {
        return false;
    }
    // stod accepts "inf" and "nan" too, which are no usable limit.
    if (!std::isfinite(value) || value < 0) return false;
    unit.clear();
    for (std::size_t i = used; i < s.size(); ++i)
        if (!std::isspace(static_cast<unsigned char>(s[i]))) unit += static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    return true;
}

}  // namespace

std::string formatDuration(double s) {
    if (!std::isfinite(s)) return "forever";
    if (s < 1) return printf1("%.2f s", s);
    if (s < 10) return printf1("%.1f s", s);
    // Rounding before the split keeps the seconds below 60: 59.6 becomes 60 and prints "1 min",
    // not "60 s".
    const auto total = static_cast<uint64_t>(std::llround(s));
    const uint64_t days = total / 86400, hours = total / 3600 % 24, minutes = total / 60 % 60, seconds = total % 60;
    if (days >= 365 * 3) return printf1("%.0f years", static_cast<double>(days) / 365.0);
    const auto unit = [](uint64_t n, const char* one, const char* many) {
        std::string text = std::to_string(n);
        text += ' ';
        text += n == 1 ? one : many;
        return text;
    };
    const auto more = [&](uint64_t n, const char* name) {
        std::string text;
        if (n > 0) text.append(" ").append(unit(n, name, name));
        return text;
    };
    // The two largest units are shown and the rest is dropped, not rounded: 93784 s prints "1 day
    // 2 h", leaving out 3 min 4 s. A zero second unit is omitted.
    if (days > 0) return unit(days, "day", "days") + more(hours, "h");
    if (hours > 0) return unit(hours, "h", "h") + more(minutes, "min");
    if (minutes > 0) return unit(minutes, "min", "min") + more(seconds, "s");
    return std::to_string(seconds) + " s";
}

std::string formatBytes(double b) {
    static const char* units[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    int u = 0;
    while (b >= 1000 && u < 5) b /= 1000, ++u;
    if (u == 0) return printf1("%.0f B", b);
    return printf1(b < 100 ? "%.1f " : "%.0f ", b) + units[u];
}

std::string formatCount(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits left are a multiple of three: 1234567 gets one at i = 1
        // and i = 4.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string countOf(uint64_t n, std::string_view noun) {
    std::string text = formatCount(n);
    text.append(" ").append(noun);
    if (n != 1) text += 's';
    return text;
}

std::string formatRate(double v) {
    if (v >= 1e9) return printf1("%.2f G", v / 1e9);
    if (v >= 1e6) return printf1("%.2f M", v / 1e6);
    if (v >= 1e3) return printf1("%.1f k", v / 1e3);
    return printf1("%.0f", v);
}

std::string formatDate(const tarn::WalkDate& d) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 2000 + d.year, d.month, d.day);
    return text;
}

std::optional<double> parseDuration(std::string_view text) {
    double v = 0;
    std::string unit;
    if (!splitNumber(text, v, unit)) return std::nullopt;
    if (unit.empty() || unit == "s") return v;
    if (unit == "m" || unit == "min") return v * 60;
    if (unit == "h") return v * 3600;
    if (unit == "d") return v * 86400;
    return std::nullopt;
}

std::optional<double> parseBytes(std::string_view text) {
    double v = 0;
    std::string unit;
    if (!splitNumber(text, v, unit)) return std::nullopt;
    // Dropping the final "b" first makes "gb" and "g" alike and leaves plain "b" empty, meaning
    // bytes. "10GB" then finds g at index 2: 10 * 1000^3.
    if (!unit.empty() && unit.back() == 'b') unit.pop_back();
    static const std::string prefixes = "kmgtp";
    if (unit.empty()) return v;
    if (unit.size() != 1) return std::nullopt;
    const std::size_t p = prefixes.find(unit[0]);
    if (p == std::string::npos) return std::nullopt;
    return v * std::pow(1000.0, static_cast<double>(p + 1));
}

}  // namespace tarn_engine
