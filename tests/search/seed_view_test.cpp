// The seed's table filled on first use, in part when a mode reads only the
// first positions: a later full use completes it with the same words.
#include <gtest/gtest.h>

#include "search/mode_filter.hpp"
#include "seed/lcg.hpp"
#include "seed/mt19937.hpp"

namespace tarn {
namespace {

TEST(SeedView, PartFillThenFullUseGivesTheWholeStream) {
    const uint64_t seed = 0x6B65C03BDC0AD004ULL;
    AdvanceTable table(3000);
    table.fill(0x1234, 200);  // an earlier seed's words beyond the part filled
    MtState mt;
    const SeedPoint point{};
    const SeedView view(seed, table, mt, point, 0, 130);
    EXPECT_EQ(view.table(101).filledEnd(), 102);
    EXPECT_EQ(view.table(50).filledEnd(), 102);  // already filled that far
    EXPECT_EQ(view.table().filledEnd(), 131);
    EXPECT_EQ(view.table(500).filledEnd(), 131);  // never past the request's extent
    uint64_t s = seed;
    for (int64_t i = 0; i <= 130; ++i, s = lcgStep(s)) ASSERT_EQ(table.state(i), s) << i;
}

}  // namespace
}  // namespace tarn
