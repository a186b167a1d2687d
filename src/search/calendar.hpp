// The date walk: weekdays and the step from one day to the next.
#pragma once

#include <cstdint>

namespace tarn {

// A day as the walk holds it: two-digit year counted from 2000.
struct WalkDate {
    int32_t year = 0, month = 1, day = 1;
};

// 0 = Sunday to 6 = Saturday of the Gregorian date 2000 + year, month, day,
// normalised as a calendar would (month 13 is January of the next year, day 0
// the last day of the month before), so any input gives a weekday.
int weekdayOf(const WalkDate& date);

// Days in a month of the walk: February always has 28, and a month outside
// 1 to 12 counts 31 so that the walk still leaves it.
int walkMonthLength(int32_t month);

// One step: the next day, where 28 February is followed by 1 March in every
// year. A day past its month's length (a start day outside the usual
// calendar) moves to the 1st of the next month, so the walk always reaches
// a month change. Returns false when the walk would step past the largest
// year it can hold.
bool nextDay(WalkDate& date);

// (year, month, day) compared year first.
bool isAfter(const WalkDate& a, const WalkDate& b);

}  // namespace tarn
