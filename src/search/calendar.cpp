/*
 * Weekdays come from a true Gregorian day count, while the day step uses fixed month lengths, so
 * the walk passes over 29 February but the weekday after it still counts that day.
 */
#include "search/calendar.hpp"

#include <limits>

namespace tarn {
namespace {

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date with month 1 to 12.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February belong to the year before, which puts the leap day last.
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

int weekdayOf(const WalkDate& date) {
    const int64_t monthIndex = static_cast<int64_t>(date.month) - 1;
    // Floor division carries months below 1 too: month 0 has index -1 and becomes December of the
    // year before.
    const int64_t year = 2000 + static_cast<int64_t>(date.year) + floorDiv(monthIndex, 12);
    const int64_t month = monthIndex - floorDiv(monthIndex, 12) * 12 + 1;
    const int64_t days = daysFromCivil(year, month, 1) + date.day - 1;
    // 1970-01-01 was a Thursday.
    return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

int walkMonthLength(int32_t month) {
    switch (month) {
        case 2: return 28;
        case 4: case 6: case 9: case 11: return 30;
        default: return 31;
    }
}

bool nextDay(WalkDate& date) {
    if (date.day < walkMonthLength(date.month)) {
        ++date.day;
        return true;
    }
    date.day = 1;
    if (date.month < 12 && date.month >= 1) {
        ++date.month;
        return true;
    }
    if (date.month < 1) {
        date.month = 1;  // a month before January leads into January
        return true;
    }
    // The day is already 1 when this returns false.
    if (date.year == std::numeric_limits<int32_t>::max()) return false;
    date.month = 1;
    ++date.year;
    return true;
}

bool isAfter(const WalkDate& a, const WalkDate& b) {
    if (a.year != b.year) return a.year > b.year;
    if (a.month != b.month) return a.month > b.month;
    return a.day > b.day;
}

}  // namespace tarn
