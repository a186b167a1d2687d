// The fast word scans against a plain loop over the words.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "modes/word_scan.hpp"

namespace tarn {
namespace {

TEST(WordScan, EveryKernelFindsExactlyThePositionsAtOrBelowTheLimit) {
    std::mt19937 gen(3);
    std::vector<uint32_t> words(3000);
    const uint32_t limit = 214748364;
    // 5 and 6 share no factor, so the multiples of 5 reach all six edges: r = 10 picks edges[4],
    // 0x80000000. That word and 0x7FFFFFFF would swap order in a signed comparison.
    for (uint32_t& w : words) {
        const uint32_t r = static_cast<uint32_t>(gen());
        // The edges of the limit and of the unsigned range, among random words.
        const uint32_t edges[] = {limit, limit + 1, 0, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF};
        w = r % 5 == 0 ? edges[r % 6] : r;
    }
    std::vector<WordScanKernel> kernels;
    for (const CpuDispatch d : availableCpuDispatches()) kernels.push_back(wordScanFor(d));
    // Limit 0 accepts only zero words, while 0xFFFFFFFF accepts every position and so fills the
    // output completely.
    for (const uint32_t l : {limit, 0u, 0xFFFFFFFFu, 0x80000000u}) {
        for (const auto& [first, last] : std::vector<std::pair<int32_t, int32_t>>{{0, 2999}, {3, 10}, {5, 5}, {7, 6}, {1, 17}}) {
            std::vector<int32_t> expected;
            for (int32_t p = first; p <= last; ++p)
                if (words[static_cast<std::size_t>(p)] <= l) expected.push_back(p);
            for (WordScanKernel kernel : kernels) {
                // One slot more than the range can yield. -7 is no position, so a changed last
                // slot means a write too many.
                std::vector<int32_t> out(static_cast<std::size_t>(last >= first ? last - first + 1 : 0) + 1, -7);
                const std::size_t n = kernel(words.data(), first, last, l, out.data());
                EXPECT_EQ(out.back(), -7) << "wrote past the range";
                // The guard has to be read before this cut, which keeps just the n positions the
                // kernel reported.
                out.resize(n);
                EXPECT_EQ(out, expected) << "limit " << l << " range " << first << ".." << last;
            }
        }
    }
}

}  // namespace
}  // namespace tarn
