/*
 * Checks the two generators behind a search: the 64-bit LCG, stored by position in AdvanceTable
 * and reachable directly through LcgJump, and MT19937, of which MtState keeps the top five bits
 * per output. The table must be filled or extended to a position before it is read, and an MtState
 * prepared up to the last output wanted. ivFrameRange supplies that last output for a range of
 * frames.
 */
#include <gtest/gtest.h>

#include <random>

#include "seed/advance_table.hpp"
#include "seed/iv_frames.hpp"
#include "seed/lcg.hpp"
#include "seed/mt19937.hpp"

namespace tarn {
namespace {

constexpr uint64_t kWorkedSeed = 0x6B65C03BDC0AD004ULL;

TEST(AdvanceTable, WorkedExampleWords) {
    AdvanceTable t(3000);
    t.fill(kWorkedSeed, 2830);
    const uint32_t expected[] = {0x6B65C03B, 0xFA12B200, 0xD8D011ED, 0x3900D09D, 0xC711A2CA, 0x83F0CB37};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t.u(i), expected[i]) << i;
    EXPECT_EQ(t.state(1), 0xFA12B200F9D8D457ULL);
    // filledEnd is one past the last filled position, so a fill to 2830 gives 2831.
    EXPECT_EQ(t.filledEnd(), 2831);
}

TEST(AdvanceTable, FillBelowOneWritesOnlyTheSeed) {
    AdvanceTable t(3000);
    t.fill(kWorkedSeed, -1);  // a standard fill with advanceMax -31
    EXPECT_EQ(t.filledEnd(), 1);
    EXPECT_EQ(t.state(0), kWorkedSeed);
}

TEST(AdvanceTable, ExtendToComputesOnlyMissingPositionsAndGrows) {
    AdvanceTable t(3000);
    t.fill(kWorkedSeed, 30);
    // Position 10 is already filled, so the extent must not shrink; extending to 31 then adds
    // exactly one position.
    t.extendTo(10);
    EXPECT_EQ(t.filledEnd(), 31);
    t.extendTo(31);
    EXPECT_EQ(t.filledEnd(), 32);
    t.extendTo(10000);  // past the starting capacity
    EXPECT_GE(t.capacity(), 10001u);
    // The jump reaches position 10000 without the table, so a wrong state carried over the growth
    // of the storage would show here.
    EXPECT_EQ(t.state(10000), LcgJump::steps(10000).apply(kWorkedSeed));
    EXPECT_EQ(t.state(31), LcgJump::steps(31).apply(kWorkedSeed));
    // The next seed's fill starts the extent afresh.
    t.fill(lcgStep(kWorkedSeed), 30);
    EXPECT_EQ(t.filledEnd(), 31);
    EXPECT_EQ(t.u(0), static_cast<uint32_t>(lcgStep(kWorkedSeed) >> 32));
}

TEST(LcgJump, MatchesRepeatedSteps) {
    uint64_t s = kWorkedSeed;
    for (uint64_t n = 0; n < 300; ++n) {
        EXPECT_EQ(LcgJump::steps(n).apply(kWorkedSeed), s) << n;
        s = lcgStep(s);
    }
}

TEST(MtState, WorkedExampleOutputs) {
    MtState mt;
    mt.prepare(0x6B65C03B, 11);
    const uint32_t outputs[] = {0xB827DE43, 0xCFBEE057, 0x3EA42318, 0x2BE9F8F9, 0x5CFE7741, 0x765426FD, 0xE829853F};
    const uint32_t fiveBits[] = {23, 25, 7, 5, 11, 14, 29};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(mt.fiveBits(k), outputs[k] >> 27) << k;
        EXPECT_EQ(mt.fiveBits(k), fiveBits[k]) << k;
    }
    EXPECT_EQ(ivSetAt(mt, 0, false), (IvSet{23, 25, 7, 5, 11, 14}));
    // A shifted frame takes outputs 1, 2, 3, 6, 4, 5, so it reaches one output further than an
    // unshifted one.
    EXPECT_EQ(ivSetAt(mt, 0, true), (IvSet{25, 7, 5, 29, 11, 14}));
}

// The five-bit values are the top bits of a standard generator's outputs,
// whatever part is prepared.
TEST(MtState, PartialPreparationMatchesTheStandardGenerator) {
    // Output k mixes in state word k + 397, which from k = 227 on wraps round to words already
    // twisted; 623 also wraps for its next word.
    const int lastOutputs[] = {0, 5, 11, 226, 227, 228, 400, 623};
    for (uint32_t seed : {0u, 1u, 0x6B65C03Bu, 0xFFFFFFFFu}) {
        std::mt19937 reference(seed);
        uint32_t expected[kMtOutputs];
        for (uint32_t& x : expected) x = static_cast<uint32_t>(reference());
        for (int last : lastOutputs) {
            MtState mt;
            mt.prepare(seed, last);
            for (int k = 0; k <= last; ++k) {
                ASSERT_EQ(mt.fiveBits(k), expected[k] >> 27) << "seed " << seed << " last " << last << " k " << k;
            }
        }
    }
}

TEST(IvFrameRange, KeepsOnlyFramesWhoseOutputsExist) {
    struct Case {
        int32_t min, max;
        bool shifted;
        int first, last, lastOutput;
    };
    // A frame needs five outputs after its first, or six when shifted, so 618 and 617 are the last
    // that fit in 624 outputs. Frames 0 to 5 thus need output 10, and a range without frames gives
    // -1.
    const Case cases[] = {
        {0, 5, false, 0, 5, 10},          {0, 618, false, 0, 618, 623}, {0, 619, false, 0, 618, 623},
        {0, 617, true, 0, 617, 623},      {0, 618, true, 0, 617, 623},  {-5, 2, false, 0, 2, 7},
        {INT32_MIN, INT32_MAX, false, 0, 618, 623}, {700, 800, false, 619, 618, -1}, {3, 2, false, 3, 2, -1},
    };
    for (const Case& c : cases) {
        const IvFrameRange r = ivFrameRange(c.min, c.max, c.shifted);
        EXPECT_EQ(r.empty(), c.lastOutput < 0) << c.min << ".." << c.max;
        if (!r.empty()) {
            EXPECT_EQ(r.first, c.first);
            EXPECT_EQ(r.last, c.last);
        }
        EXPECT_EQ(r.lastOutput(), c.lastOutput) << c.min << ".." << c.max;
    }
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

TEST(AdvanceTable, ExtensionBeforeAnyFillStepsFromSeedZero) {
    // With no starting capacity the extension must also make room for position 0, which holds
    // state 0.
    AdvanceTable t(0);
    t.extendTo(3);
    EXPECT_EQ(t.filledEnd(), 4);
    EXPECT_EQ(t.state(0), 0u);
    EXPECT_EQ(t.state(3), LcgJump::steps(3).apply(0));
}

}  // namespace
}  // namespace tarn
