/*
 * Checks the date helpers on month ends, leap days and dates that do not exist. Years count from
 * 2000 and weekdays from Sunday as 0. The helpers treat leap days differently: nextDay goes from
 * 28 February straight to 1 March even in year 12, while weekdayOf counts 29 February, so that
 * step moves the weekday by two.
 */
#include <gtest/gtest.h>

#include "search/calendar.hpp"

namespace tarn {
namespace {

TEST(Calendar, NextDayTable) {
    struct Case {
        WalkDate from, to;
    };
    // Months 0 and 13 behave as months of 31 days: 13-13-5 moves to day 6, and 13-13-31 to 1
    // January of year 14.
    const Case cases[] = {
        {{12, 2, 28}, {12, 3, 1}},   // leap year: no 29 February
        {{13, 2, 27}, {13, 2, 28}},  {{13, 4, 30}, {13, 5, 1}},  {{13, 1, 31}, {13, 2, 1}},
        {{13, 12, 31}, {14, 1, 1}},  {{13, 1, 30}, {13, 1, 31}}, {{13, 11, 30}, {13, 12, 1}},
        {{13, 2, 29}, {13, 3, 1}},   // a start day past its month's end leads to the next month
        {{13, 4, 31}, {13, 5, 1}},   {{13, 6, 45}, {13, 7, 1}},  {{13, 13, 5}, {13, 13, 6}},
        {{13, 13, 31}, {14, 1, 1}},  {{13, 0, 31}, {13, 1, 1}},
    };
    for (const Case& c : cases) {
        WalkDate d = c.from;
        ASSERT_TRUE(nextDay(d));
        EXPECT_EQ(d.year, c.to.year);
        EXPECT_EQ(d.month, c.to.month) << c.from.year << "-" << c.from.month << "-" << c.from.day;
        EXPECT_EQ(d.day, c.to.day) << c.from.year << "-" << c.from.month << "-" << c.from.day;
    }
    // The following year does not fit in 32 bits, so nextDay reports false.
    WalkDate last{INT32_MAX, 12, 31};
    EXPECT_FALSE(nextDay(last));
}

TEST(Calendar, Weekdays) {
    struct Case {
        WalkDate date;
        int weekday;
    };
    const Case cases[] = {
        {{13, 1, 2}, 3},  {{13, 2, 27}, 3}, {{13, 2, 28}, 4}, {{13, 3, 1}, 5},  {{0, 1, 1}, 6},
        {{99, 12, 31}, 4}, {{12, 2, 29}, 3}, {{12, 3, 1}, 4},  {{13, 13, 1}, 3},  // month 13: January 2014
        {{13, 1, 0}, 1},  // day 0: the last day of the month before
    };
    for (const Case& c : cases)
        EXPECT_EQ(weekdayOf(c.date), c.weekday) << c.date.year << "-" << c.date.month << "-" << c.date.day;
}

TEST(Calendar, OrderIsYearThenMonthThenDay) {
    EXPECT_TRUE(isAfter({14, 1, 1}, {13, 12, 31}));
    EXPECT_TRUE(isAfter({13, 3, 2}, {13, 3, 1}));
    EXPECT_FALSE(isAfter({13, 3, 1}, {13, 3, 1}));
    // The month decides before the day is looked at, so day 30 does not outrank day 1 here.
    EXPECT_FALSE(isAfter({13, 2, 30}, {13, 3, 1}));
}

}  // namespace
}  // namespace tarn
