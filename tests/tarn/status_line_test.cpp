// The live status line fits any terminal width and never wraps.
#include <gtest/gtest.h>

#include "cli/status_line.hpp"

namespace {

using tarn_cli::statusLine;
using tarn_cli::StatusFields;

// The values are chosen to show the rounding and units: 0.123 prints as 12.3%, year 13 as 2013,
// 5.1e6 as 5.10 M and 182 seconds as 3 min 2 s.
StatusFields oneDayFields() {
    StatusFields f;
    f.fraction = 0.123;
    f.day = tarn::WalkDate{13, 1, 2};
    f.hour = 15, f.minute = 4;
    f.lines = 1234567;
    f.seedsPerSecond = 5.1e6;
    f.secondsLeft = 3 * 60 + 2;
    return f;
}

TEST(StatusLine, TheLongestFormThatFitsLeavingTheLastColumnFree) {
    struct Case {
        std::size_t width;
        const char* text;
    };
    // Widths 73, 63, 58, 48 and 35 each equal the length of the form before them, which thus
    // misses by one column. The full form has 73 characters: it fits 74 columns, but 73 forces the
    // shorter rate and time left.
    const Case cases[] = {
        {200, " 12.3%  2013-01-02 15:04  1,234,567 lines  5.10 M seeds/s  3 min 2 s left"},
        {74, " 12.3%  2013-01-02 15:04  1,234,567 lines  5.10 M seeds/s  3 min 2 s left"},
        {73, " 12.3%  2013-01-02 15:04  1,234,567 lines  5.10 M/s  3 min left"},
        {63, " 12.3%  01-02 15:04  1,234,567 lines  5.10 M/s  3 min left"},
        {58, " 12.3%  01-02 15:04  1,234,567 lines  3 min left"},
        {48, " 12.3%  1,234,567 lines  3 min left"},
        {35, " 12.3%  3 min left"},
        {10, " 12.3%"},
        {4, " 12"},
        {0, ""},
    };
    for (const auto& c : cases) {
        const std::string line = statusLine(oneDayFields(), c.width);
        EXPECT_EQ(line, c.text) << "width " << c.width;
        // The maximum with 1 serves width 0, where the empty line's size 0 could not be below 0.
        EXPECT_LT(line.size(), std::max<std::size_t>(c.width, 1)) << "width " << c.width;
    }
}

TEST(StatusLine, ManyDaysShowTheDayOnlyAndAnUnknownRateWaits) {
    StatusFields f = oneDayFields();
    // -1 in both leaves the time of day out.
    f.hour = f.minute = -1;
    EXPECT_EQ(statusLine(f, 80), " 12.3%  2013-01-02  1,234,567 lines  5.10 M seeds/s  3 min 2 s left");
    f.seedsPerSecond = 0;
    f.lines = 1;
    // With a rate of 0 the dots replace both the rate and the time left, although secondsLeft is
    // still 182.
    EXPECT_EQ(statusLine(f, 80), " 12.3%  2013-01-02  1 line  ...");
}

}  // namespace
