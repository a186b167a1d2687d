// The window and pattern kernels of every dispatch against the rules they
// stand for, position by position: words at and beside every bound of the
// rules mixed with random words, every band, class, group mask and pattern,
// and ranges around the lane groups.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "modes/pattern_matches.hpp"
#include "modes/pattern_rule.hpp"
#include "modes/window_hits.hpp"
#include "modes/window_rule.hpp"
#include "seed/lcg.hpp"

namespace tarn {
namespace {

struct Words {
    std::vector<uint32_t> w;
    uint32_t u(int64_t i) const { return w[static_cast<std::size_t>(i)]; }
};

// Every bound of `scale` steps of `n` as the first word of a step and the
// word before it.
void addStepEdges(std::vector<uint32_t>& edges, uint32_t n) {
    for (uint32_t q = 1; q < n; ++q) {
        const auto first = static_cast<uint32_t>(firstWordScaledTo(q, n));
        edges.push_back(first);
        edges.push_back(first - 1);
    }
}

std::vector<uint32_t> sixteenthEdges() {
    std::vector<uint32_t> edges;
    for (const uint32_t q : {321u, 641u, 801u, 961u, 1281u}) {
        const auto first = static_cast<uint32_t>(firstWordScaledTo(q, 1600));
        edges.push_back(first);
        edges.push_back(first - 1);
    }
    return edges;
}

// Words drawn from `edges`, or with one chance in `randomEvery` random.
Words edgyWords(std::size_t n, uint32_t seed, const std::vector<uint32_t>& edges, uint32_t randomEvery) {
    std::mt19937 gen(seed);
    Words words;
    for (std::size_t i = 0; i < n; ++i) {
        const auto r = static_cast<uint32_t>(gen());
        words.w.push_back(r % randomEvery == 0 ? static_cast<uint32_t>(gen()) : edges[(r >> 8) % edges.size()]);
    }
    return words;
}

// Every percentage bound, the bounds of the top two bits and of the
// sixteenth scale, and the extremes.
std::vector<uint32_t> allEdges() {
    std::vector<uint32_t> edges{0, 0xFFFFFFFF, 0x3FFFFFFF, 0x40000000, 0x7FFFFFFF, 0x80000000, 0xBFFFFFFF, 0xC0000000};
    addStepEdges(edges, 100);
    for (const uint32_t e : sixteenthEdges()) edges.push_back(e);
    return edges;
}

// Lengths 0, 1 and around one and two groups of eight, and long ranges.
const std::vector<std::pair<int32_t, int32_t>> kRanges{{0, 2800}, {3, 10}, {5, 5},  {7, 6},  {1, 17},  {0, 6},
                                                        {2, 10},  {0, 15}, {4, 19}, {0, 100}, {9, 2000},
                                                        // around the window kernel's two-group step
                                                        {0, 14}, {0, 23}, {1, 32}, {3, 35}};

// The kernel's positions, given the words with their sign bits flipped.
template <class Kernel>
std::vector<int32_t> run(Kernel kernel, const Words& words, std::pair<int32_t, int32_t> range, const auto& bounds) {
    const auto [first, last] = range;
    std::vector<uint32_t> flipped = words.w;
    for (uint32_t& w : flipped) w ^= kSignFlip;
    std::vector<int32_t> out(static_cast<std::size_t>(last >= first ? last - first + 1 : 0) + 1, -7);
    const std::size_t n = kernel(flipped.data(), first, last, bounds, out.data());
    EXPECT_EQ(out.back(), -7) << "wrote past the range";
    out.resize(n);
    return out;
}

TEST(WindowHitKernels, EveryKernelFindsWhatTheRuleHits) {
    // Edge words, and words all 0: every position hits where band 0 or none
    // and group 0 are accepted, so every lane of every group is visited.
    const Words edgy = edgyWords(2800 + WindowRule::kReach + 1, 5, allEdges(), 2);
    const Words zeros{std::vector<uint32_t>(edgy.w.size(), 0)};
    std::size_t hitsSeen = 0;
    for (const Words& words : {edgy, zeros})
    for (int32_t band = -1; band <= 11; ++band) {
        for (int32_t threshold = 0; threshold <= 5; ++threshold) {
            for (const uint8_t groupMask : {uint8_t{0x0F}, uint8_t{0x01}, uint8_t{0x0A}, uint8_t{0x00}, uint8_t{0xF6}}) {
                SearchRequest r;
                r.percentBand = band;
                r.thresholdClass = threshold;
                r.groupMask = groupMask;
                const WindowRule rule(r);
                for (const auto& range : kRanges) {
                    std::vector<int32_t> expected;
                    for (int32_t p = range.first; p <= range.second; ++p)
                        if (rule.hitAt(words, p)) expected.push_back(p);
                    hitsSeen += expected.size();
                    for (const CpuDispatch d : availableCpuDispatches())
                        ASSERT_EQ(run(windowHitsFor(d), words, range, rule.wordBounds()), expected)
                            << dispatchName(d) << " band " << band << " class " << threshold << " mask "
                            << int{groupMask} << " range " << range.first << ".." << range.second;
                }
            }
        }
    }
    EXPECT_GT(hitsSeen, 1000u);
}

// Words with a match of `variant` planted at every 16th position, every
// other one broken by one word just outside its range, over edge words.
Words plantedPatterns(uint8_t variant, uint32_t seed) {
    const bool first = variant == 1;
    const auto word = [](uint32_t q, uint32_t n) { return static_cast<uint32_t>(firstWordScaledTo(q, n)); };
    // Per tested word: a word at each end of the accepted range, and one just outside.
    const uint32_t late0 = word(first ? 80 : 55, 100), late1 = word(first ? 85 : 56, 100) - 1;
    const std::array<std::array<uint32_t, 3>, 5> kinds{{
        {0, word(40, 100) - 1, word(40, 100)},
        {word(641, 1600), word(801, 1600) - 1, word(321, 1600)},
        {word(961, 1600), word(321, 1600) - 1, word(1281, 1600)},
        {late0, late1, late0 - 1},
        {late1, late0, late1 + 1},
    }};
    const int offsets[5] = {0, 1, 3, 7, 10};
    std::vector<uint32_t> edges = sixteenthEdges();
    edges.insert(edges.end(), {0u, 0xFFFFFFFFu, late0, late1, late0 - 1, late1 + 1});
    Words words = edgyWords(2800 + PatternRule::kReach + 1, seed, edges, 4);
    std::mt19937 gen(seed);
    for (std::size_t p = 0; p + 12 < words.w.size(); p += 16) {
        const std::size_t b = p + (first ? 0 : 1);
        const auto r = static_cast<uint32_t>(gen());
        for (std::size_t k = 0; k < 5; ++k) words.w[b + static_cast<std::size_t>(offsets[k])] = kinds[k][(r >> k) & 1];
        if ((r >> 8) & 1) words.w[b + static_cast<std::size_t>(offsets[(r >> 9) % 5])] = kinds[(r >> 9) % 5][2];
    }
    return words;
}

TEST(PatternMatchKernels, EveryKernelFindsWhatTheRuleMatches) {
    std::size_t matchesSeen = 0;
    for (const uint8_t variant : {uint8_t{1}, uint8_t{0}}) {
        SearchRequest r;
        r.firstPattern = variant == 1;
        const PatternRule rule(r);
        const Words words = plantedPatterns(variant, 6u + variant);
        for (const auto& range : kRanges) {
            std::vector<int32_t> expected;
            for (int32_t p = range.first; p <= range.second; ++p)
                if (rule.hitAt(words, p)) expected.push_back(p);
            matchesSeen += expected.size();
            for (const CpuDispatch d : availableCpuDispatches())
                ASSERT_EQ(run(patternMatchesFor(d), words, range, rule.wordBounds()), expected)
                    << dispatchName(d) << " variant " << int{variant} << " range " << range.first << ".." << range.second;
        }
    }
    EXPECT_GT(matchesSeen, 200u);
}

}  // namespace
}  // namespace tarn
