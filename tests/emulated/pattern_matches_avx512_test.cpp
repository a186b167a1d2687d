// The AVX-512 pattern kernel under emulation against the portable one (see
// lcg_fill_avx512_test.cpp).
#include "emulated/emulated_avx512.hpp"

// Builds the portable and AVX-512 pattern kernels in one namespace and requires the same
// positions, in the same order, from both. One array of words drawn from a list of edge values
// runs through three sets of bounds and nine ranges, and a running total shows that the
// comparisons had matches to compare.
#define tarn tarn_emulated
#include "modes/pattern_matches.cpp"
#include "modes/pattern_matches_avx512.cpp"
#undef tarn

// The AVX2 kernel that the chooser names and short ranges go to.
std::size_t tarn_emulated::patternMatchesAvx2(const uint32_t* words, int32_t first, int32_t last,
                                              const PatternWordBounds& bounds, int32_t* out) {
    return patternMatchesPortable(words, first, last, bounds, out);
}

namespace {

using namespace tarn_emulated;

TEST(EmulatedAvx512, PatternMatchesMatchPortable) {
    SKIP_WITHOUT_AVX2();
    const auto word = [](uint32_t q, uint32_t n) { return static_cast<uint32_t>(firstWordScaledTo(q, n)); };
    // Words at and beside every bound of both patterns, so that many match.
    const std::vector<uint32_t> edges{0,
                                      word(40, 100) - 1,
                                      word(40, 100),
                                      word(321, 1600) - 1,
                                      word(321, 1600),
                                      word(641, 1600),
                                      word(801, 1600) - 1,
                                      word(801, 1600),
                                      word(961, 1600),
                                      word(1281, 1600) - 1,
                                      word(1281, 1600),
                                      word(55, 100),
                                      word(56, 100) - 1,
                                      word(56, 100),
                                      word(80, 100),
                                      word(85, 100) - 1,
                                      word(85, 100),
                                      0xFFFFFFFF};
    // The fixed seed gives the same words on every run, so a failure can be repeated.
    std::mt19937 gen(12);
    // The highest position asked for is 2800, which leaves 99 words after it for reads past the
    // position itself.
    std::vector<uint32_t> words(2900);
    // The kernels take the words with their sign bits flipped.
    for (uint32_t& w : words) w = edges[gen() % edges.size()] ^ kSignFlip;
    // Both ends are inclusive: 0 to 14, 15 and 16 give 15, 16 and 17 positions, one register of
    // sixteen words and its neighbours. 7 to 6 is empty and 9 to 9 a single position.
    const std::vector<std::pair<int32_t, int32_t>> ranges{{0, 2800}, {0, 14}, {0, 15}, {0, 16}, {3, 33},
                                                           {5, 36},  {7, 6},  {9, 9},  {1, 100}};
    std::size_t matches = 0;
    // The inner pair is a lowest word and the distance to the highest, so the first set runs from
    // word(80, 100) to word(85, 100) - 1. The last set uses the full 32-bit range.
    for (const PatternWordBounds& b : {PatternWordBounds{0, word(40, 100) - 1, {word(80, 100), word(85, 100) - 1 - word(80, 100)}},
                                       PatternWordBounds{1, word(40, 100) - 1, {word(55, 100), word(56, 100) - 1 - word(55, 100)}},
                                       PatternWordBounds{0, 0xFFFFFFFF, {0, 0xFFFFFFFF}}}) {
        for (const auto& [first, last] : ranges) {
            // One slot more than the positions in the range: 3 to 33 gives 32, and the empty range
            // still gives 1.
            const std::size_t room = static_cast<std::size_t>(last >= first ? last - first + 1 : 0) + 1;
            std::vector<int32_t> plain(room, -7), fast(room, -7);
            const std::size_t n = patternMatchesPortable(words.data(), first, last, b, plain.data());
            plain.resize(n);
            // Cutting each vector to its returned count makes differing counts fail as differing
            // lengths, and leaves slots past the count out of the comparison.
            fast.resize(patternMatchesAvx512(words.data(), first, last, b, fast.data()));
            ASSERT_EQ(fast, plain) << "base " << b.base << " range " << first << ".." << last;
            matches += n;
        }
    }
    // Two empty results compare equal, so without this total the test could pass with no match
    // found.
    EXPECT_GT(matches, 200u);
}

}  // namespace
