// The fast shuffle draws against the plain draw list, position by position.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "modes/shuffle_matches.hpp"

namespace tarn {
namespace {

// The word source handed to the draws: u(i) is the word at position i. It does no range check, so
// a caller must keep each position it reads inside the vector.
struct Words {
    std::vector<uint32_t> w;
    uint32_t u(int64_t i) const { return w[static_cast<std::size_t>(i)]; }
};

// Random words with the edges of every scale mixed in.
Words randomWords(std::size_t n, uint32_t seed) {
    // A fixed seed gives the same words on each run, so a failure repeats.
    std::mt19937 gen(seed);
    Words words;
    for (std::size_t i = 0; i < n; ++i) {
        const uint32_t r = static_cast<uint32_t>(gen());
        // About one word in seven becomes an edge: r = 14 is even and gives 0, r = 21 is odd and
        // gives 0xFFFFFFFF.
        words.w.push_back(r % 7 == 0 ? (r % 2 ? 0xFFFFFFFFu : 0u) : r);
    }
    return words;
}

TEST(ShuffleDrawFast, SameNumbersAsTheDrawList) {
    const Words words = randomWords(20000, 1);
    ShuffleDraw plain, fast;
    // The last position is 19994, which leaves five words after it, so p to p+5 stay inside the
    // vector.
    for (int64_t p = 0; p + 5 < static_cast<int64_t>(words.w.size()); ++p)
        ASSERT_EQ(fast.drawFastAt(words, p), plain.drawAt(words, p)) << "position " << p;
}

TEST(ShuffleMatchKernels, EveryKernelFlagsWhatTheDrawListMatches) {
    const Words words = randomWords(3000, 2);
    const std::array<int32_t, 6> wantedSets[] = {
        {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {52, 0, 0, 0, 0, 0}, {27, 26, 0, 0, 0, 0},
        {1, 2, 3, 0, 0, 0}, {5, 5, 5, 0, 0, 0}, {0, 53, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0},
    };
    std::vector<ShuffleMatchKernel> kernels;
    for (const CpuDispatch d : availableCpuDispatches()) kernels.push_back(shuffleMatchesFor(d));
    for (const auto& wantedDraws : wantedSets) {
        const WantedNumbers wanted(wantedDraws);
        ShuffleDraw plain;
        // Ranges whose lengths leave every remainder of a lane group.
        for (const auto& [first, last] : std::vector<std::pair<int32_t, int32_t>>{{0, 2800}, {3, 10}, {5, 5}, {7, 6}, {1, 17}}) {
            std::vector<uint8_t> expected;
            for (int32_t p = first; p <= last; ++p) expected.push_back(wanted.matches(plain.drawAt(words, p)) ? 1 : 0);
            for (ShuffleMatchKernel kernel : kernels) {
                // 0xEE is neither 0 nor 1, so a flag the kernel leaves unwritten also fails the
                // comparison. For the empty range 7..6 the guard is the sole byte.
                std::vector<uint8_t> flags(expected.size() + 1, 0xEE);  // one guard byte past the range
                // The kernel gets the start of the words, not of the range; flags[i] answers for
                // position first + i.
                kernel(words.w.data(), first, last, wanted, flags.data());
                EXPECT_EQ(flags.back(), 0xEE) << "wrote past the range";
                flags.pop_back();
                EXPECT_EQ(flags, expected) << "wanted " << wantedDraws[0] << "," << wantedDraws[1] << " range "
                                           << first << ".." << last;
            }
        }
    }
}

}  // namespace
}  // namespace tarn
