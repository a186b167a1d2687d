/*
 * Builds every field of the status line in a long and a short wording, lists the combinations from
 * fullest to barest, and returns the first that fits the width. An unknown day or rate becomes an
 * empty string, which the joining step drops together with its gap.
 */
#include "cli/status_line.hpp"

#include <cstdio>
#include <vector>

#include "engine/human_units.hpp"

namespace tarn_cli {
namespace {

// "3 min 2 s" as "3 min", "2 days 4 h" as "2 days": its first unit.
std::string coarse(const std::string& duration) {
    const std::size_t first = duration.find(' ');
    // Without a second space, as in "45 s", the text is returned whole.
    const std::size_t second = first == std::string::npos ? first : duration.find(' ', first + 1);
    return second == std::string::npos ? duration : duration.substr(0, second);
}

std::string joined(const std::vector<std::string>& fields) {
    std::string text;
    for (const auto& f : fields)
        if (!f.empty()) text += (text.empty() ? "" : "  ") + f;
    return text;
}

}  // namespace

std::string statusLine(const StatusFields& f, std::size_t width) {
    char percent[16];
    // Padded to five characters before the sign, so 0.5 gives " 50.0%" and 1 gives "100.0%", and
    // the fields after it don't shift.
    std::snprintf(percent, sizeof percent, "%5.1f%%", 100.0 * f.fraction);
    char time[32] = "";
    if (f.hour >= 0) std::snprintf(time, sizeof time, " %02d:%02d", f.hour, f.minute);
    const std::string date = f.day ? tarn_engine::formatDate(*f.day) + time : std::string();
    // Drops the first five characters of the formatted date and keeps the rest.
    const std::string shortDate = f.day ? tarn_engine::formatDate(*f.day).substr(5) + time : std::string();
    const std::string lines = tarn_engine::countOf(f.lines, "line");
    const bool known = f.seedsPerSecond > 0;
    const std::string rate = known ? tarn_engine::formatRate(f.seedsPerSecond) + " seeds/s" : "";
    const std::string shortRate = known ? tarn_engine::formatRate(f.seedsPerSecond) + "/s" : "";
    const std::string left = known ? tarn_engine::formatDuration(f.secondsLeft) + " left" : "...";
    const std::string shortLeft = known ? coarse(tarn_engine::formatDuration(f.secondsLeft)) + " left" : "...";

    const std::vector<std::vector<std::string>> forms = {
        {percent, date, lines, rate, left},
        {percent, date, lines, shortRate, shortLeft},
        {percent, shortDate, lines, shortRate, shortLeft},
        {percent, shortDate, lines, shortLeft},
        {percent, lines, shortLeft},
        {percent, shortLeft},
        {percent},
    };
    const std::size_t room = width > 1 ? width - 1 : 0;
    for (const auto& form : forms) {
        const std::string text = joined(form);
        if (text.size() <= room) return text;
    }
    // Reached when even the percentage is too wide: a width of 4 leaves its first 3 characters,
    // and 0 or 1 an empty line.
    return joined(forms.back()).substr(0, room);
}

}  // namespace tarn_cli
