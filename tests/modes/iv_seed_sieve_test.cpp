#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "modes/iv_filter.hpp"
#include "modes/iv_seed_sieve.hpp"
#include "modes/iv_seed_sieve_lanes.hpp"
#include "seed/cpu_dispatch.hpp"
#include "seed/iv_frames.hpp"
#include "seed/mt19937.hpp"
#include "support/blank_sieve.hpp"
#include "support/memory_sink.hpp"

namespace tarn {
namespace {

using testing::BlankSieve;
using testing::Cells;
using testing::MemorySink;
using testing::smallRequest;

SearchRequest boundsRequest(int frameMin, int frameMax, int32_t shifted, int32_t type, int32_t minPower) {
    SearchRequest r = smallRequest();
    r.ivFrameMin = frameMin;
    r.ivFrameMax = frameMax;
    r.ivOrderShifted = shifted;
    r.ivBounds = {31, 31, 31, 31, 31, 31, 30, 0, 20, 0, 0, 0};  // H 30..31, B 20..31
    r.hiddenPowerType = type;
    r.hiddenPowerMin = minPower;
    return r;
}

// The bit of one MT19937 seed worked out frame by frame with the plain
// filter, apart from the frame scan the builder uses.
bool passesSomeFrame(const SearchRequest& r, uint32_t mtSeed) {
    const IvFrameRange frames = ivFrameRange(r.ivFrameMin, r.ivFrameMax, r.ivOrderShifted);
    MtState mt;
    mt.prepare(mtSeed, frames.lastOutput());
    const IvFilter filter(r);
    for (int d = frames.first; d <= frames.last; ++d) {
        if (filter.judge(ivSetAt(mt, d, frames.shifted)).passes) return true;
    }
    return false;
}

TEST(IvSeedSieve, BuiltBitsMatchTheFilterSeedBySeed) {
    struct Case {
        const char* what;
        SearchRequest request;
    };
    const Case cases[] = {
        {"plain order", boundsRequest(0, 5, 0, -1, 0)},
        {"shifted order, far frames", boundsRequest(600, 617, 1, -1, 0)},
        {"hidden power type and power", boundsRequest(0, 40, 0, 3, 50)},
    };
    BlankSieve blank;
    // The first words, some in the middle and the last, so the top seed
    // 0xFFFFFFFF is built too; an odd count leaves a short last batch.
    const std::size_t ranges[][2] = {{0, 3}, {0x1234567, 5}, {SeedSieve::kWords - 2, 2}};
    for (const Case& c : cases) {
        for (const auto& [first, count] : ranges) {
            buildIvSeedSieve(c.request, blank.sieve(), first, count);
            for (uint64_t seed = first * 64; seed < (first + count) * 64; ++seed) {
                ASSERT_EQ(blank.sieve().mayHit(seed << 32), passesSomeFrame(c.request, static_cast<uint32_t>(seed)))
                    << c.what << ", MT19937 seed " << std::hex << seed;
            }
        }
    }
}

SearchRequest withBounds(SearchRequest r, const IvBounds& bounds) {
    r.ivBounds = bounds;
    return r;
}

// Every level the CPU has builds the same words as the plain path (the
// portable level's prepared states and frame filter), across the forms the
// lane kernels take: few and many rows of kept words, the plain and shifted
// orders, hidden-power tests in the lanes, and extents they leave to the
// plain path.
TEST(IvSeedSieve, EveryLevelBuildsThePlainPathsWords) {
    struct Case {
        const char* what;
        SearchRequest request;
    };
    const IvBounds open = {31, 31, 31, 31, 31, 31, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"plain order, frames 0-5", boundsRequest(0, 5, 0, -1, 0)},
        {"shifted order, frames 3-9", boundsRequest(3, 9, 1, -1, 0)},
        {"frames 0-40 (more kept rows)", boundsRequest(0, 40, 0, -1, 0)},
        {"frames 100-200 (every short-twist row)", boundsRequest(100, 200, 1, -1, 0)},
        {"frames 600-617, past the short twist", boundsRequest(600, 617, 1, -1, 0)},
        {"hidden-power type and power", boundsRequest(0, 40, 0, 3, 50)},
        {"hidden-power type only, shifted", boundsRequest(0, 12, 1, 15, 0)},
        {"least power only", boundsRequest(0, 12, 0, -1, 60)},
        {"a power no set reaches", boundsRequest(0, 5, 0, -1, 71)},
        {"a type no set has", boundsRequest(0, 5, 0, 16, 0)},
        {"no bounds", withBounds(boundsRequest(0, 3, 0, -1, 0), open)},
        {"no bounds, hidden-power type", withBounds(boundsRequest(0, 3, 1, 0, 0), open)},
        {"a minimum above the maximum", withBounds(boundsRequest(0, 5, 0, -1, 0), {31, 31, 31, 31, 31, 4, 0, 0, 0, 0, 0, 5})},
        {"every stat bounded", withBounds(boundsRequest(0, 30, 0, -1, 0), {31, 30, 29, 28, 27, 26, 2, 1, 0, 3, 4, 5})},
    };
    // The first words, the middle, the last (seed 0xFFFFFFFF), single words
    // and counts that leave words over after groups of two and of four.
    const std::size_t ranges[][2] = {{0, 3}, {0x1234567, 5}, {0x777, 1}, {0x100001, 11}, {SeedSieve::kWords - 7, 7}};
    BlankSieve blank;
    for (const Case& c : cases) {
        for (const auto& [first, count] : ranges) {
            std::vector<uint64_t> plain;
            {
                const ScopedCpuDispatch portable({});
                buildIvSeedSieve(c.request, blank.sieve(), first, count);
                plain.assign(blank.words() + first, blank.words() + first + count);
            }
            for (const CpuDispatch dispatch : availableCpuDispatches()) {
                const ScopedCpuDispatch scoped(dispatch);
                std::fill_n(blank.words() + first, count, uint64_t{0x5555555555555555});
                buildIvSeedSieve(c.request, blank.sieve(), first, count);
                for (std::size_t w = 0; w < count; ++w) {
                    ASSERT_EQ(blank.words()[first + w], plain[w])
                        << c.what << ", " << dispatchName(dispatch) << ", word " << std::hex << first + w;
                }
            }
            // The words on both sides are left alone.
            if (first > 0) {
                EXPECT_EQ(blank.words()[first - 1], 0u) << c.what;
            }
            if (first + count < SeedSieve::kWords) {
                EXPECT_EQ(blank.words()[first + count], 0u) << c.what;
            }
        }
    }
}

// The lane kernels judge the hidden power by ranges of the weighted bit
// sums; the plan holds them only where they give the filter's verdicts.
TEST(IvSeedSieve, LanePlanKeepsTheHiddenPowerTestsAsSumRanges) {
    struct Case {
        int32_t type, minPower;
        bool every;
        int typeSumMin, typeSumMax, powerSumMin;
    };
    const Case cases[] = {
        {-1, 0, true, 0, 63, 0},      // every set passes
        {-1, 30, true, 0, 63, 0},     // the least power there is
        {0, 0, false, 0, 4, 0},       // type 0: sums 0 to 4 (x * 15 / 63 == 0)
        {15, 0, false, 63, 63, 0},    // type 15: the sum 63 alone
        {-1, 70, false, 0, 63, 63},   // power 70: the sum 63 alone
        {3, 50, false, 13, 16, 32},   // power 50: sums from 32 (32 * 40 / 63 = 20)
        {-1, 71, false, 64, -1, 64},  // no set passes
    };
    for (const Case& c : cases) {
        const std::optional<IvSieveLanePlan> plan = ivSieveLanePlan(boundsRequest(0, 5, 0, c.type, c.minPower));
        ASSERT_TRUE(plan.has_value()) << c.type << " " << c.minPower;
        EXPECT_EQ(plan->everyHiddenPowerPasses, c.every) << c.type << " " << c.minPower;
        if (c.every) continue;
        EXPECT_EQ(plan->typeSumMin, c.typeSumMin) << c.type << " " << c.minPower;
        EXPECT_EQ(plan->typeSumMax, c.typeSumMax) << c.type << " " << c.minPower;
        EXPECT_EQ(plan->powerSumMin, c.powerSumMin) << c.type << " " << c.minPower;
    }
    // Frames reading past output 226 are left to the plain path.
    EXPECT_FALSE(ivSieveLanePlan(boundsRequest(600, 617, 1, -1, 0)).has_value());
}

TEST(IvSeedSieve, AppliesOnlyToTheIndividualValueModesWithFrames) {
    SearchRequest iv = smallRequest();
    iv.ivFrameMin = 0;
    iv.ivFrameMax = 3;
    EXPECT_TRUE(sieveApplies(iv));
    SearchRequest ivPid = iv;
    ivPid.ivPidMode = true;
    EXPECT_TRUE(sieveApplies(ivPid));
    SearchRequest noFrames = iv;
    noFrames.ivFrameMin = 4;
    noFrames.ivFrameMax = 3;
    EXPECT_FALSE(sieveApplies(noFrames));
    SearchRequest window = iv;
    window.windowMode = true;
    EXPECT_FALSE(sieveApplies(window));
    SearchRequest inheritance = ivPid;
    inheritance.inheritanceMode = true;
    EXPECT_FALSE(sieveApplies(inheritance));
}

std::vector<std::string> linesOf(const SearchRequest& r, const SieveUse& use) {
    MemorySink sink;
    Cells cells;
    runModeSearch(r, cells.view(), sink, use);
    return sink.lines;
}

// Key searches over two days, where seeds that give lines are few and far
// between in walk order, as in a real search.
SearchRequest keySearch(bool ivPid, int32_t minTimer0Hits) {
    SearchRequest r = boundsRequest(0, 8, 0, -1, 0);
    r.ivBounds = {31, 31, 31, 31, 31, 31, 30, 30, 0, 0, 0, 0};
    r.dateRange = {13, 2, 28, 13, 3, 1};
    r.timeRange = {23, 59, 58, 23, 59, 59};
    r.timer0Min = 0xC79;
    r.timer0Max = 0xC7C;
    r.keySearch = true;
    r.keyRules.fill(1);  // all 1024 combinations
    r.minTimer0Hits = minTimer0Hits;
    r.ivPidMode = ivPid;
    r.advanceMin = 0;
    r.advanceMax = 400;
    r.pidRule = 2;
    r.idA = 0x1234;
    return r;
}

TEST(IvSeedSieve, ASearchSkippingBySieveGivesTheSameLines) {
    struct Case {
        const char* what;
        SearchRequest request;
    };
    // Hits rarer than one in a lookahead's look (256 batches of 128 seeds).
    SearchRequest rare = keySearch(false, 0);
    rare.timeRange = {23, 59, 50, 23, 59, 59};
    rare.ivBounds = {31, 31, 31, 31, 31, 31, 31, 31, 30, 24, 0, 0};
    const Case cases[] = {
        {"IvSearch", keySearch(false, 0)},
        {"IvSearch, rare hits", rare},
        {"IvSearch, two Timer0 values with hits", keySearch(false, 2)},
        {"IvPidSearch", keySearch(true, 0)},
    };
    for (const Case& c : cases) {
        // The bits of the seeds that give lines, set by a first search.
        BlankSieve blank;
        const std::vector<std::string> plain = linesOf(c.request, {.markHits = &blank.sieve()});
        ASSERT_FALSE(plain.empty()) << c.what;
        EXPECT_EQ(linesOf(c.request, {.skip = &blank.sieve()}), plain) << c.what;
    }
}

TEST(IvSeedSieve, ASeedWhoseBitIsClearIsSkipped) {
    const SearchRequest r = keySearch(false, 0);
    BlankSieve blank;
    const std::vector<std::string> plain = linesOf(r, {.markHits = &blank.sieve()});
    ASSERT_GE(plain.size(), 2u);
    // Field 17 of the first line holds its seed's upper half: clearing that
    // bit drops the seed's lines and nothing else.
    const std::string upper = testing::fields(plain.front()).at(16).substr(0, 8);
    const uint64_t mtSeed = std::stoull(upper, nullptr, 16);
    blank.words()[mtSeed >> 6] &= ~(uint64_t{1} << (mtSeed & 63));
    std::vector<std::string> expected;
    for (const std::string& line : plain) {
        if (testing::fields(line).at(16).substr(0, 8) != upper) expected.push_back(line);
    }
    EXPECT_LT(expected.size(), plain.size());
    EXPECT_EQ(linesOf(r, {.skip = &blank.sieve()}), expected);
}

TEST(IvSeedSieve, ModesThatReadMoreThanTheMtStreamIgnoreIt) {
    SearchRequest r = keySearch(false, 0);
    r.windowMode = true;
    r.percentBand = 10;
    r.groupMask = 0x0B;
    r.thresholdClass = 4;
    BlankSieve blank;  // every bit clear
    const std::vector<std::string> plain = linesOf(r, {});
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(linesOf(r, {.skip = &blank.sieve()}), plain);
}

}  // namespace
}  // namespace tarn
