// The interleaved fill and the table built on it against the plain
// step-by-step fill, over extents from nothing to past the table's storage.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "seed/advance_table.hpp"
#include "seed/cpu_dispatch.hpp"
#include "seed/lcg.hpp"
#include "seed/lcg_fill.hpp"
#include "seed/lcg_fill_avx2.hpp"

namespace tarn {
namespace {

constexpr uint64_t kSeed = 0x6B65C03BDC0AD004ULL;
constexpr uint64_t kUnwritten = 0xDEADBEEFDEADBEEFULL;

struct FilledRun {
    std::vector<uint64_t> states;
    std::vector<uint32_t> upper;
};

FilledRun filled(void (*fill)(uint64_t*, uint32_t*, std::size_t, std::size_t), std::size_t from, std::size_t to,
           std::size_t size) {
    FilledRun run{std::vector<uint64_t>(size, kUnwritten), std::vector<uint32_t>(size, 0xDEADBEEF)};
    run.states[from - 1] = kSeed;
    fill(run.states.data(), run.upper.data(), from, to);
    return run;
}

struct NamedFill {
    const char* name;
    LcgFill fill;
};

// The fill of every dispatch this CPU runs.
std::vector<NamedFill> fastFills() {
    std::vector<NamedFill> fills;
    for (const CpuDispatch d : availableCpuDispatches()) fills.push_back({dispatchName(d), lcgFillFor(d)});
    return fills;
}

TEST(LcgFill, FastFillsMatchPlainForEveryExtent) {
    // Around the chain and register counts and their multiples, the standard
    // fill's 2830, odd sizes; from 1 (a fill) and from later (an extension).
    const std::size_t lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 49, 100, 1001, 2830, 2831, 2999};
    for (const std::size_t from : {std::size_t{1}, std::size_t{2}, std::size_t{31}, std::size_t{2831}}) {
        for (const std::size_t length : lengths) {
            const std::size_t to = from + length - 1;  // length 0: to = from - 1
            const std::size_t size = from + length + 8;
            const FilledRun plain = filled(fillLcgPlain, from, to, size);
            for (const NamedFill& fast : fastFills()) {
                const FilledRun run = filled(fast.fill, from, to, size);
                ASSERT_EQ(run.states, plain.states) << fast.name << " from " << from << ", length " << length;
                ASSERT_EQ(run.upper, plain.upper) << fast.name << " from " << from << ", length " << length;
            }
        }
    }
}

TEST(LcgFill, PlainFillStepsTheGenerator) {
    const FilledRun run = filled(fillLcgPlain, 1, 5, 7);
    EXPECT_EQ(run.states[1], 0xFA12B200F9D8D457ULL);
    const uint32_t expectedUpper[] = {0xFA12B200, 0xD8D011ED, 0x3900D09D, 0xC711A2CA, 0x83F0CB37};
    for (std::size_t i = 1; i <= 5; ++i) EXPECT_EQ(run.upper[i], expectedUpper[i - 1]) << i;
    EXPECT_EQ(run.states[6], kUnwritten);
}

// What AdvanceTable must hold at positions 0 to last.
void expectStream(const AdvanceTable& table, uint64_t seed, int64_t last) {
    Lcg64 lcg(seed);
    for (int64_t i = 0; i <= last; ++i, lcg.step()) {
        ASSERT_EQ(table.state(i), lcg.state()) << i;
        ASSERT_EQ(table.u(i), lcg.upper()) << i;
    }
}

TEST(AdvanceTableFill, HoldsTheStreamForEveryExtent) {
    AdvanceTable table(3000);
    for (const int64_t last : {-31, 0, 1, 2, 16, 17, 100, 2829, 2830, 2999, 4001}) {
        const int64_t expectedLast = last < 0 ? 0 : last;
        table.fill(kSeed + static_cast<uint64_t>(last), last);
        EXPECT_EQ(table.filledEnd(), expectedLast + 1);
        expectStream(table, kSeed + static_cast<uint64_t>(last), expectedLast);
    }
}

TEST(AdvanceTableFill, ExtensionsContinueTheSameStream) {
    AdvanceTable table(3000);
    table.fill(kSeed, 30);
    for (const int64_t n : {30, 31, 40, 2830, 2831, 5000}) {
        table.extendTo(n);
        EXPECT_EQ(table.filledEnd(), n + 1);
    }
    expectStream(table, kSeed, 5000);
}

}  // namespace
}  // namespace tarn
