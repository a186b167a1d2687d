// Every personality-listing scan against the plain rule, position by position.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "modes/pid_scan.hpp"

namespace tarn {
namespace {

std::vector<int32_t> plainListing(const std::vector<uint32_t>& words, int32_t first, int32_t last, const PidScan& scan) {
    std::vector<int32_t> out;
    for (int32_t m = first; m <= last; ++m) {
        const auto at = [&](int32_t p) { return words[static_cast<std::size_t>(p)]; };
        if (scan.natureTest && natureIndex(at(m + 1)) != scan.wantedNature) continue;
        if (scan.rule.listed(at(m))) out.push_back(m);
    }
    return out;
}

TEST(PidScan, EveryKernelListsExactlyThePositionsThePlainRuleLists) {
    // Ranges shorter than, equal to and longer than one register of eight,
    // with every length of a rest.
    std::vector<PidScanKernel> kernels;
    for (const CpuDispatch d : availableCpuDispatches()) kernels.push_back(pidScanFor(d));
    std::mt19937 rng(5);
    for (int trial = 0; trial < 300; ++trial) {
        // Rules 1 to 3, and 4, which forms no value and lists nothing.
        const int32_t rule = 1 + trial % 4;
        const bool topBit = (trial / 4) % 2 != 0;
        const auto idA = static_cast<int32_t>(rng()), idB = static_cast<int32_t>(rng());
        const uint32_t ids = static_cast<uint32_t>(idA) ^ static_cast<uint32_t>(idB);
        // About half the words are near a rare value for the identifiers, so
        // that every rule lists some; the rest random or at the edges.
        std::vector<uint32_t> words(120);
        for (uint32_t& w : words) {
            const auto r = static_cast<uint32_t>(rng());
            const uint32_t high = r >> 16;
            const uint32_t edges[] = {0, 1, 0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu};
            if (r % 2 == 0) {
                w = high << 16 | ((high ^ ids ^ (r >> 1 & 15)) & 0xFFFF);
            } else {
                w = r % 7 == 0 ? edges[r % 5] : static_cast<uint32_t>(rng());
            }
        }
        const bool natureTest = trial % 5 != 0;
        const int32_t natures[] = {0, 7, 24, 25, -1};
        const PidScan scan{PidRule(rule, topBit, idA, idB), natureTest, natureTest ? natures[trial % 5] : 0};
        for (const auto& [first, last] : std::vector<std::pair<int32_t, int32_t>>{
                 {0, 118}, {0, 0}, {9, 8}, {0, 6}, {3, 10}, {1, 9}, {2, 12}, {4, 18}, {2, 17}, {5, 109}}) {
            const std::vector<int32_t> expected = plainListing(words, first, last, scan);
            for (const PidScanKernel kernel : kernels) {
                std::vector<int32_t> out(static_cast<std::size_t>(last >= first ? last - first + 1 : 0) + 1, -7);
                const std::size_t n = kernel(words.data(), first, last, scan, out.data());
                EXPECT_EQ(out.back(), -7) << "wrote past the range";
                out.resize(n);
                ASSERT_EQ(out, expected) << "trial " << trial << ", rule " << rule << ", range " << first << ".." << last;
            }
        }
    }
}

// The nature ranges at their edges: the first and last word of each index.
TEST(PidScan, NatureTestMatchesTheIndexAtEveryBoundary) {
    std::vector<uint32_t> words;
    for (uint32_t n = 0; n <= 25; ++n) {
        const uint64_t start = (uint64_t{n} << 32) / 25 + ((uint64_t{n} << 32) % 25 != 0 ? 1 : 0);
        for (const int64_t delta : {-1, 0, 1}) {
            const int64_t w = static_cast<int64_t>(start) + delta;
            if (w < 0 || w > 0xFFFFFFFF) continue;
            words.push_back(0);  // rule 2, ids 0: v = 0 passes the rare test
            words.push_back(static_cast<uint32_t>(w));
        }
    }
    words.push_back(0);
    for (int32_t nature = 0; nature <= 24; ++nature) {
        const PidScan scan{PidRule(2, false, 0, 0), true, nature};
        const auto last = static_cast<int32_t>(words.size()) - 2;
        const std::vector<int32_t> expected = plainListing(words, 0, last, scan);
        EXPECT_FALSE(expected.empty()) << nature;
        for (const CpuDispatch d : availableCpuDispatches()) {
            std::vector<int32_t> out(words.size());
            out.resize(pidScanFor(d)(words.data(), 0, last, scan, out.data()));
            EXPECT_EQ(out, expected) << dispatchName(d) << ", nature " << nature;
        }
    }
}

}  // namespace
}  // namespace tarn
