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
    const std::size_t lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 49, 63, 64, 65, 100, 1001, 2830, 2831, 2999};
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

TEST(LcgUpperFill, FastFillsMatchPlainForEveryCount) {
    // Around every kernel's chain and round sizes (4, 16, 32) and the point
    // where the vector forms give way to the plain loop, the words of
    // positions 0 to 2830, and more.
    const std::size_t counts[] = {0,  1,  2,  3,  4,  5,  7,  8,  9,  15, 16, 17,  31,   32,   33,   47,
                                  48, 49, 63, 64, 65, 95, 96, 97, 100, 112, 131, 1001, 2831, 2832, 4000};
    const std::size_t kPad = 40;
    // Starts with one half all ones carry through both halves of the split
    // chains' first products.
    for (const uint64_t start : {kSeed, uint64_t{0}, ~uint64_t{0}, lcgStep(kSeed), uint64_t{0xFFFFFFFF},
                                 uint64_t{0xFFFFFFFF00000000}}) {
        for (const std::size_t count : counts) {
            for (const uint32_t flip : {0u, kSignFlip}) {
                std::vector<uint32_t> plain(count + kPad, 0xDEADBEEF);
                fillLcgUpperPlain(start, plain.data(), count, flip);
                for (const CpuDispatch d : availableCpuDispatches()) {
                    std::vector<uint32_t> fast(count + kPad, 0xDEADBEEF);
                    lcgUpperFillFor(d)(start, fast.data(), count, flip);
                    // Nothing written past count.
                    ASSERT_EQ(fast, plain) << dispatchName(d) << " count " << count << " flip " << flip;
                }
                std::vector<uint32_t> interleaved(count + kPad, 0xDEADBEEF);
                fillLcgUpperInterleaved(start, interleaved.data(), count, flip);
                ASSERT_EQ(interleaved, plain) << "interleaved, count " << count << " flip " << flip;
            }
        }
    }
}

TEST(LcgUpperFill, PlainFillGivesTheWordsOfTheStream) {
    uint32_t words[6] = {}, flipped[6] = {};
    fillLcgUpperPlain(kSeed, words, 6);
    fillLcgUpperPlain(kSeed, flipped, 6, kSignFlip);
    const uint32_t expected[] = {0x6B65C03B, 0xFA12B200, 0xD8D011ED, 0x3900D09D, 0xC711A2CA, 0x83F0CB37};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(words[i], expected[i]) << i;
        EXPECT_EQ(flipped[i], expected[i] ^ 0x80000000u) << i;
    }
}

TEST(LcgJumps, CompileTimeTableMatchesSquaring) {
    constexpr auto& jumps = kLcgJumps<40>;
    static_assert(jumps[0].mul == 1 && jumps[0].add == 0 && jumps[1].mul == kLcgMul && jumps[1].add == kLcgAdd);
    for (std::size_t n = 0; n < jumps.size(); ++n) {
        EXPECT_EQ(jumps[n].mul, LcgJump::steps(n).mul) << n;
        EXPECT_EQ(jumps[n].add, LcgJump::steps(n).add) << n;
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
