/*
 * Checks at which exact 32-bit words WindowRule changes its answer. Each case sets the rule's
 * three settings and four consecutive words, and windowHit turns them into a request, a word
 * source and one hitAt call. The first word is the trigger, the second picks the group, the third
 * is held against the band and the fourth against the threshold class. One test walks hand-picked
 * edges of all four, the other checks both ends of every band.
 */
#include "modes/window_rule.hpp"

#include <gtest/gtest.h>

#include "modes/fixed_words.hpp"

namespace tarn {
namespace {

using testing::FixedWords;

struct WindowCase {
    const char* what;
    int32_t band;
    int32_t threshold;
    uint8_t groupMask;
    std::array<uint32_t, 4> words;  // U(p) to U(p+3)
    bool hit;
};

// Builds a fresh request and rule for each case, so no case depends on an earlier one. The fields
// what and hit are not read here; the caller compares.
bool windowHit(const WindowCase& c) {
    SearchRequest r;
    r.percentBand = c.band;
    r.thresholdClass = c.threshold;
    r.groupMask = c.groupMask;
    FixedWords words;
    // The words go in from index 1 because the rule is asked about position 1, so c.words[0] is
    // U(p).
    std::copy(c.words.begin(), c.words.end(), words.w.begin() + 1);
    return WindowRule(r).hitAt(words, 1);
}

TEST(WindowRule, BoundaryWords) {
    // The percent edges follow from word * 100 / 2^32, rounded down: 214748364 gives 4 and
    // 214748365 gives 5. The group is the top two bits, so 0x3FFFFFFF is group 0 and 0x40000000 is
    // group 1, and bit g of the mask accepts group g. Most rows leave the other words at 0, which
    // passes, so a single word or mask decides the result.
    const WindowCase cases[] = {
        {"trigger at 4 percent", -1, 0, 15, {214748364, 0, 0, 0}, true},
        {"trigger at 5 percent", -1, 0, 15, {214748365, 0, 0, 0}, false},
        {"band 2 top", 2, 0, 15, {0, 0, 858993459, 0}, true},
        {"band 2 above top", 2, 0, 15, {0, 0, 858993460, 0}, false},
        {"band 3 bottom", 3, 0, 15, {0, 0, 858993460, 0}, true},
        {"band 11 tests nothing", 11, 0, 15, {0, 0, 0xFFFFFFFF, 0}, true},
        {"band -1 tests nothing", -1, 0, 15, {0, 0, 0xFFFFFFFF, 0}, true},
        {"group 0 accepted", -1, 0, 0x01, {0, 0x3FFFFFFF, 0, 0}, true},
        {"group 1 accepted", -1, 0, 0x02, {0, 0x40000000, 0, 0}, true},
        {"group 2 accepted", -1, 0, 0x04, {0, 0x80000000, 0, 0}, true},
        {"group 3 accepted", -1, 0, 0x08, {0, 0xFFFFFFFF, 0, 0}, true},
        {"group 0 refused by mask 14", -1, 0, 0x0E, {0, 0x3FFFFFFF, 0, 0}, false},
        {"group 1 refused by mask 13", -1, 0, 0x0D, {0, 0x40000000, 0, 0}, false},
        {"no group bit", -1, 0, 0x00, {0, 0, 0, 0}, false},
        {"bits 4 to 7 accept nothing", -1, 0, 0xF0, {0, 0xFFFFFFFF, 0, 0}, false},
        {"class 1 at 4 percent", -1, 1, 15, {0, 0, 0, 214748364}, true},
        {"class 1 at 5 percent", -1, 1, 15, {0, 0, 0, 214748365}, false},
        {"class 2 at 9 percent", -1, 2, 15, {0, 0, 0, 429496729}, true},
        {"class 2 at 10 percent", -1, 2, 15, {0, 0, 0, 429496730}, false},
        {"class 3 at 29 percent", -1, 3, 15, {0, 0, 0, 1288490188}, true},
        {"class 3 at 30 percent", -1, 3, 15, {0, 0, 0, 1288490189}, false},
        {"class 4 at 59 percent", -1, 4, 15, {0, 0, 0, 2576980377}, true},
        {"class 4 at 60 percent", -1, 4, 15, {0, 0, 0, 2576980378}, false},
        {"class 0 tests nothing", -1, 0, 15, {0, 0, 0, 0xFFFFFFFF}, true},
        {"class 5 tests nothing", -1, 5, 15, {0, 0, 0, 0xFFFFFFFF}, true},
        {"a failing trigger ends the position", 0, 1, 15, {0xFFFFFFFF, 0, 0, 0}, false},
    };
    for (const WindowCase& c : cases) EXPECT_EQ(windowHit(c), c.hit) << c.what;
}

// Each band holds exactly its words: both ends in, both neighbours out.
TEST(WindowRule, BandsTileTheWords) {
    struct Band {
        int32_t band;
        uint32_t low, high;
    };
    // In percent, band 2 runs from 5 to 19 and band 3 holds 20 alone. Each low is the previous
    // high plus 1, from 0 up to 4294967295, so no word is left out or shared.
    const Band bands[] = {
        {0, 0, 42949672},           {1, 42949673, 214748364},   {2, 214748365, 858993459},
        {3, 858993460, 901943132},  {4, 901943133, 1073741823}, {5, 1073741824, 1503238553},
        {6, 1503238554, 2576980377}, {7, 2576980378, 2619930050}, {8, 2619930051, 2791728742},
        {9, 2791728743, 3221225471}, {10, 3221225472, 4294967295},
    };
    for (const Band& b : bands) {
        const auto at = [&](uint32_t word) { return windowHit({"", b.band, 0, 15, {0, 0, word, 0}, true}); };
        EXPECT_TRUE(at(b.low)) << "band " << b.band;
        EXPECT_TRUE(at(b.high)) << "band " << b.band;
        // Band 0 has no lower neighbour: 0 - 1 would wrap to 0xFFFFFFFF, a word of band 10. The
        // check on high does the same for the top end.
        if (b.low > 0) {
            EXPECT_FALSE(at(b.low - 1)) << "band " << b.band;
        }
        if (b.high < 0xFFFFFFFF) {
            EXPECT_FALSE(at(b.high + 1)) << "band " << b.band;
        }
    }
}

}  // namespace
}  // namespace tarn
