#include <gtest/gtest.h>

#include <vector>

#include "search/combination_walk.hpp"

namespace tarn {
namespace {

// Passing over n combinations must leave the walk where n calls of next()
// do: across seconds, minutes and hours, and at the day's end.
TEST(CombinationWalk, SkippingPassesOverWhatNextWouldHaveGiven) {
    const std::array<int32_t, 6> time{22, 58, 58, 23, 59, 59};  // 2 x 2 x 2 seconds
    const std::vector<uint32_t> keys{3, 5, 9};                   // 24 combinations in all
    const SeedPoint day{};
    struct Case {
        uint64_t before, skip;  // next() calls, then skip(n)
        uint64_t passed;        // what skip returns
    };
    const Case cases[] = {
        {1, 0, 0}, {1, 1, 1}, {1, 2, 2}, {1, 3, 3},  // within the first second, then into the next
        {2, 7, 7},                                   // across a minute
        {1, 11, 11},                                 // across an hour
        {1, 22, 22},                                 // to the last combination
        {1, 23, 23}, {1, 24, 23}, {5, 1000, 19},     // to the end and past it: the rest
    };
    for (const Case& c : cases) {
        CombinationWalk skipping(time, keys, day), stepping(time, keys, day);
        SeedPoint a, b;
        for (uint64_t i = 0; i < c.before; ++i) {
            ASSERT_TRUE(skipping.next(a));
            ASSERT_TRUE(stepping.next(b));
        }
        EXPECT_EQ(skipping.skip(c.skip), c.passed) << c.before << " then " << c.skip;
        for (uint64_t i = 0; i < c.passed; ++i) ASSERT_TRUE(stepping.next(b));
        const bool more = stepping.next(b);
        ASSERT_EQ(skipping.next(a), more) << c.before << " then " << c.skip;
        if (!more) continue;
        EXPECT_EQ(std::vector<int32_t>({a.hour, a.minute, a.second, static_cast<int32_t>(a.key)}),
                  std::vector<int32_t>({b.hour, b.minute, b.second, static_cast<int32_t>(b.key)}))
            << c.before << " then " << c.skip;
        EXPECT_EQ(skipping.startsSecond(), stepping.startsSecond());
    }
}

}  // namespace
}  // namespace tarn
