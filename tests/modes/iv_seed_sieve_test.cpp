#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modes/iv_filter.hpp"
#include "modes/iv_seed_sieve.hpp"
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
