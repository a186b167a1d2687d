// Every LCG IV scan kernel against the rules judged position by position,
// and the word runs against the stream jumped to each position.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "modes/fixed_words.hpp"
#include "modes/lcg_iv_rules.hpp"
#include "modes/lcg_iv_scan.hpp"
#include "modes/lcg_iv_word_runs.hpp"
#include "support/memory_sink.hpp"

namespace tarn {
namespace {

constexpr int64_t kOffset = 3;  // the nature word of position i is word i + kOffset

using testing::WordsOf;

// Words at the edges of every test among random ones: the first and last
// word of each individual value and nature, and the ends of the range; and
// pairs whose personality value (either kind) has equal halves, so that rare
// tests pass.
std::vector<uint32_t> edgyWords(std::size_t count, uint32_t seed) {
    std::vector<uint32_t> edges = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
    for (uint32_t v = 0; v < 32; ++v) {
        edges.push_back(v << 27);
        edges.push_back(v << 27 | 0x07FFFFFF);
    }
    for (uint64_t k = 1; k < 25; ++k) {
        const auto first = static_cast<uint32_t>(((k << 32) + 24) / 25);
        edges.push_back(first);
        edges.push_back(first - 1);
    }
    std::mt19937 gen(seed);
    std::vector<uint32_t> w(count);
    for (uint32_t& x : w) {
        const auto r = static_cast<uint32_t>(gen());
        x = r % 3 == 0 ? edges[r / 3 % edges.size()] : static_cast<uint32_t>(gen());
    }
    for (std::size_t i = 0; i + 1 < count; i += 5 + gen() % 20) {
        const uint32_t low = static_cast<uint32_t>(gen() % 126);
        const uint32_t half = (static_cast<uint32_t>(gen()) & 0xFF00u) | low;
        w[i] = half << 16 | half;
        w[i + 1] = static_cast<uint32_t>(((uint64_t{low} << 32) + 125) / 126);  // scales to `low` out of 126
    }
    return w;
}

// A request of random values from the interesting ones of each field, the
// personality kind by turns.
SearchRequest randomRequest(std::mt19937& gen, int round) {
    const auto pick = [&gen](std::initializer_list<int32_t> values) {
        return *(values.begin() + gen() % values.size());
    };
    SearchRequest r = testing::smallRequest();
    r.lcgIvMode = true;
    // Mostly open, so that the tests that do restrict leave positions.
    struct Bounds {
        int32_t max, min;
    };
    static constexpr Bounds kBounds[] = {{31, 30}, {31, 31}, {40, -5}, {20, 10}, {0, 0}, {5, 1}, {30, 0}, {31, 16}, {10, 11}};
    for (std::size_t s = 0; s < 6; ++s) {
        if (gen() % 3 != 0) continue;
        const Bounds b = kBounds[gen() % std::size(kBounds)];
        r.ivBounds[s] = b.max;
        r.ivBounds[6 + s] = b.min;
    }
    r.natureWanted = pick({0, 0, 0, -1, 1, 4, 13, 25, 26});
    r.hiddenPowerType = pick({-1, -1, -1, 0, 7, 15, 16, -2});
    r.hiddenPowerMin = pick({0, 0, 30, 31, 50, 69, 70, 71, INT_MIN});
    static constexpr int32_t kKinds[] = {0, 1, 2, 1, 2, 3, -1};
    r.lcgPidKind = kKinds[round % 7];
    r.lcgIdA = pick({0, 0, 5, 0x10007, 0x440B, -1});
    r.lcgIdB = pick({0, 2, 0x8000});
    return r;
}

TEST(LcgIvScan, EveryKernelFindsExactlyThePositionsTheRulesPass) {
    std::mt19937 gen(5);
    std::vector<LcgIvScanKernel> kernels;
    for (const CpuDispatch d : availableCpuDispatches()) kernels.push_back(lcgIvScanFor(d));
    const std::vector<uint32_t> words = edgyWords(400, 9);
    // Hits found with each kind of test restricting: every path is checked on
    // positions that pass as well as on positions that fail.
    int withKind1 = 0, withKind2 = 0, withType = 0, withPower = 0, withNature = 0, withBounds = 0;
    for (int round = 0; round < 600; ++round) {
        const SearchRequest r = randomRequest(gen, round);
        const LcgIvRules rules(r);
        const LcgIvScanPlan plan = lcgIvScanPlan(r);
        // Counts around the lane groups, and exactly the words the kernel may read.
        for (const std::size_t count : {0, 1, 7, 8, 9, 15, 16, 17, 33, 101, 390}) {
            const std::size_t start = gen() % (words.size() - count - 9);
            const std::size_t read = count + (plan.pidKind != 0 ? 9 : 5);  // the words of the last position
            const std::vector<uint32_t> ivWords(words.begin() + static_cast<std::ptrdiff_t>(start),
                                                words.begin() + static_cast<std::ptrdiff_t>(start + read));
            const std::vector<uint32_t> natureWords(
                words.begin() + static_cast<std::ptrdiff_t>(start + kOffset),
                words.begin() + static_cast<std::ptrdiff_t>(start + kOffset + count));
            std::vector<int32_t> expected;
            for (std::size_t i = 0; i < count; ++i)
                if (rules.judge(WordsOf{ivWords}, static_cast<int64_t>(i), natureWords[i])) expected.push_back(static_cast<int32_t>(i));
            const int hits = static_cast<int>(expected.size());
            withKind1 += r.lcgPidKind == 1 ? hits : 0;
            withKind2 += r.lcgPidKind == 2 ? hits : 0;
            withType += r.hiddenPowerType != -1 ? hits : 0;
            withPower += r.hiddenPowerMin > 30 ? hits : 0;
            withNature += r.natureWanted >= 1 ? hits : 0;
            withBounds += plan.rangeCount > (r.natureWanted >= 1 ? 1 : 0) ? hits : 0;
            for (std::size_t k = 0; k < kernels.size(); ++k) {
                std::vector<int32_t> out(count + 1, -7);
                const std::size_t n = kernels[k](plan, ivWords.data(), natureWords.data(), count, out.data());
                ASSERT_LE(n, count);
                EXPECT_EQ(out.back(), -7) << "wrote past the room for count entries";
                out.resize(n);
                ASSERT_EQ(out, expected) << dispatchName(availableCpuDispatches()[k]) << " round " << round
                                         << " count " << count;
            }
        }
    }
    for (const int hits : {withKind1, withKind2, withType, withPower, withNature, withBounds}) EXPECT_GT(hits, 20);
}

// The runs hold U(p) for the positions and their nature words, whether the
// two runs are filled as one or apart.
TEST(LcgIvWordRuns, HoldTheWordsOfTheStreamJumpedToEachPosition) {
    struct Case {
        int64_t first, last, offset;
        int lastIvOffset;
    };
    const uint64_t seed = 0x6B65C03BDC0AD004ULL;
    for (const Case c : {Case{0, 100, 7, 5}, Case{0, 0, 0, 9}, Case{5, 40, -5, 9}, Case{10, 20, 80, 5},
                         Case{10, 20, 100, 5}, Case{2800, 2800, INT_MAX, 9}, Case{300, 400, -300, 5}}) {
        LcgIvWordRuns runs(c.first, c.last, c.offset, c.lastIvOffset);
        runs.fill(seed);
        for (int64_t p = c.first; p <= c.last; ++p) {
            const auto i = static_cast<std::size_t>(p - c.first);
            for (int k = 0; k <= c.lastIvOffset; ++k) {
                Lcg64 s(seed);
                s.jump(static_cast<uint64_t>(p + k));
                ASSERT_EQ(runs.ivWords()[i + static_cast<std::size_t>(k)], s.upper()) << p << "+" << k;
                EXPECT_EQ(runs.u(p + k), s.upper());
            }
            Lcg64 nature(seed);
            nature.jump(static_cast<uint64_t>(p + c.offset));
            ASSERT_EQ(runs.natureWords()[i], nature.upper()) << p << " offset " << c.offset;
            EXPECT_EQ(runs.u(p + c.offset), nature.upper());
        }
    }
}

}  // namespace
}  // namespace tarn
