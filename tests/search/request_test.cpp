/*
 * Pins how raw caller arguments become a SearchRequest and what the request then derives from its
 * flags. Flags are decoded from the lowest byte of a slot, arrays are copied in, and the mode,
 * header number and table fill are each worked out from the resulting booleans. The flag
 * combinations matter because these three answers can follow different flags of one request.
 */
#include <gtest/gtest.h>

#include "search/request.hpp"
#include "search/request_decode.hpp"

namespace tarn {
namespace {

// The test is equality with 1 on the low byte, not non-zero: -255 is 0xFFFFFF01 and is on, while
// 255 and 0x100 are off.
TEST(Flags, OnlyALowestByteOfOneIsOn) {
    const struct {
        int32_t slot;
        bool on;
    } cases[] = {{1, true}, {0x101, true}, {-255, true}, {0, false}, {2, false}, {255, false}, {0x100, false}, {-1, false}};
    for (const auto& c : cases) EXPECT_EQ(flagOn(c.slot), c.on) << c.slot;
}

// One combination of flags with the three answers expected for it; the name only labels failures.
struct ModeCase {
    const char* name;
    bool window, lcgIv, pattern, shuffle, inheritance, ivPid;
    SearchMode mode;
    int header;
    TableFill fill;
};

// The three decisions each take their own order, so outside the one-flag
// contract they may disagree.
TEST(ModeSelection, ThreeIndependentDecisions) {
    using M = SearchMode;
    using F = TableFill;
    // The single-flag rows give the plain mapping, the later rows the precedence. With lcgIv and
    // shuffle both on, the mode follows shuffle but the header stays 2, that of lcgIv. The Nature
    // fill appears only where lcgIv is the sole flag. Reordering the checks in one decision should
    // break a row here.
    const ModeCase cases[] = {
        {"none", 0, 0, 0, 0, 0, 0, M::IvSearch, 6, F::None},
        {"window", 1, 0, 0, 0, 0, 0, M::WindowSearch, 1, F::Standard},
        {"lcgIv", 0, 1, 0, 0, 0, 0, M::LcgIvNatureSearch, 2, F::Nature},
        {"pattern", 0, 0, 1, 0, 0, 0, M::PatternSearch, 1, F::Standard},
        {"shuffle", 0, 0, 0, 1, 0, 0, M::ShuffleMatchSearch, 3, F::Standard},
        {"inheritance", 0, 0, 0, 0, 1, 0, M::InheritanceSearch, 4, F::Standard},
        {"ivPid", 0, 0, 0, 0, 0, 1, M::IvPidSearch, 5, F::Standard},
        {"inheritance+ivPid", 0, 0, 0, 0, 1, 1, M::InheritanceSearch, 4, F::Standard},
        {"lcgIv+shuffle", 0, 1, 0, 1, 0, 0, M::ShuffleMatchSearch, 2, F::Standard},
        {"lcgIv+ivPid", 0, 1, 0, 0, 0, 1, M::LcgIvNatureSearch, 2, F::Standard},
        {"pattern+shuffle", 0, 0, 1, 1, 0, 0, M::ShuffleMatchSearch, 1, F::Standard},
        {"lcgIv+pattern", 0, 1, 1, 0, 0, 0, M::PatternSearch, 2, F::Standard},
        {"lcgIv+inheritance", 0, 1, 0, 0, 1, 0, M::LcgIvNatureSearch, 2, F::Standard},
        {"all", 1, 1, 1, 1, 1, 1, M::WindowSearch, 1, F::Standard},
    };
    for (const ModeCase& c : cases) {
        SearchRequest r;
        r.windowMode = c.window;
        r.lcgIvMode = c.lcgIv;
        r.patternMode = c.pattern;
        r.shuffleMode = c.shuffle;
        r.inheritanceMode = c.inheritance;
        r.ivPidMode = c.ivPid;
        EXPECT_EQ(r.mode(), c.mode) << c.name;
        EXPECT_EQ(r.headerNumber(), c.header) << c.name;
        EXPECT_EQ(r.tableFill(), c.fill) << c.name;
    }
}

TEST(DecodeRequest, FlagsByLowestByteAndArraysCopied) {
    const int32_t dates[6] = {13, 1, 2, 13, 1, 3};
    const uint8_t keys[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Value-initialised, so each argument not set below is zero or null.
    RawArguments a{};
    a.windowMode = 2;       // off
    a.patternMode = 0x101;  // on
    a.keySearch = 0x201;    // on
    // 271 is 0x10F; only 0x0F is kept.
    a.groupMask = 271;      // lowest byte 15
    a.ivOrderShifted = 0x101;
    a.dateRange = dates;
    a.keyRules = keys;
    const SearchRequest r = decodeRequest(a);
    EXPECT_FALSE(r.windowMode);
    EXPECT_TRUE(r.patternMode);
    EXPECT_TRUE(r.keySearch);
    EXPECT_TRUE(r.ivOrderShifted);
    EXPECT_EQ(r.groupMask, 15);
    EXPECT_EQ(r.dateRange[5], 3);
    EXPECT_EQ(r.keyRules[10], 11);
    // Had the window flag's 2 counted as on, WindowSearch would have won over the pattern flag.
    EXPECT_EQ(r.mode(), SearchMode::PatternSearch);

    // keyRules is read only when the key walk is on; null arrays read as zeros.
    a.keySearch = 2;
    // keyRules still points at the non-zero array, so the zero expected below shows that it was
    // skipped, not that it was null.
    a.dateRange = nullptr;
    const SearchRequest off = decodeRequest(a);
    EXPECT_FALSE(off.keySearch);
    EXPECT_EQ(off.keyRules[0], 0);
    EXPECT_EQ(off.dateRange[0], 0);
}

// The limit works from above only: 5000 becomes 2800, while a negative maximum passes through
// unchanged.
TEST(EffectiveAdvanceMax, LimitedTo2800) {
    SearchRequest r;
    r.advanceMax = 5000;
    EXPECT_EQ(r.effectiveAdvanceMax(), 2800);
    r.advanceMax = 2800;
    EXPECT_EQ(r.effectiveAdvanceMax(), 2800);
    r.advanceMax = -40;
    EXPECT_EQ(r.effectiveAdvanceMax(), -40);
}

}  // namespace
}  // namespace tarn
