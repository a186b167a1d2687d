// The three decisions taken from the mode flags are independent: outside the
// one-flag contract the position searches can run under another mode's header.
#include <gtest/gtest.h>

#include "search/request.hpp"

namespace tarn {
namespace {

TEST(PositionModeSelection, DecisionsFollowTheirOwnOrders) {
    struct Case {
        bool window, lcgIv, pattern, shuffle;
        SearchMode mode;
        int header;
    };
    const Case cases[] = {
        {true, false, false, false, SearchMode::WindowSearch, 1},
        {false, false, true, false, SearchMode::PatternSearch, 1},
        {false, false, false, true, SearchMode::ShuffleMatchSearch, 3},
        {false, true, false, true, SearchMode::ShuffleMatchSearch, 2},
        {false, true, true, false, SearchMode::PatternSearch, 2},
        {false, false, true, true, SearchMode::ShuffleMatchSearch, 1},
        {true, true, true, true, SearchMode::WindowSearch, 1},
    };
    for (const Case& c : cases) {
        SearchRequest r;
        r.windowMode = c.window;
        r.lcgIvMode = c.lcgIv;
        r.patternMode = c.pattern;
        r.shuffleMode = c.shuffle;
        EXPECT_EQ(r.mode(), c.mode) << modeName(c.mode) << " header " << c.header;
        EXPECT_EQ(r.headerNumber(), c.header) << modeName(c.mode);
        EXPECT_EQ(r.tableFill(), TableFill::Standard) << modeName(c.mode);
    }
}

}  // namespace
}  // namespace tarn
