// The AVX-512 SHA-1 kernel under emulation against the portable one (see
// lcg_fill_avx512_test.cpp): random base blocks and lane words, counts
// around one register's sixteen lanes, a whole group of registers and a
// driver batch.
#include "emulated/emulated_avx512.hpp"

// Renaming the namespace token while the sources are included gives this test its own copies of
// the kernels, built on the emulated intrinsics. Both tests take sha1SeedsPortable as the
// reference: one hands the same lanes to sha1SeedsAvx512, the other goes through kSha1Avx512Rows,
// whose point table and second row must be filled before its seeds call reads them.
#define tarn tarn_emulated
#include "seed/sha1_portable.cpp"
#include "seed/sha1_avx512.cpp"
#include "seed/sha1_rows.cpp"
#include "seed/lcg.hpp"
#undef tarn

namespace {

using namespace tarn_emulated;

TEST(EmulatedAvx512, Sha1SeedsMatchPortable) {
    SKIP_WITHOUT_AVX2();
    // The fixed generator seed makes a failing trial and count reproducible.
    std::mt19937 rng(20130102);
    for (int trial = 0; trial < 60; ++trial) {
        Sha1Block base;
        for (uint32_t& w : base) w = static_cast<uint32_t>(rng());
        for (const std::size_t count : {0, 1, 2, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 127, 128, 129, 200}) {
            std::vector<uint32_t> word5(count), word9(count), word12(count);
            for (std::size_t i = 0; i < count; ++i) {
                word5[i] = static_cast<uint32_t>(rng());
                word9[i] = static_cast<uint32_t>(rng());
                word12[i] = static_cast<uint32_t>(rng());
            }
            const MessageLanes lanes{word5.data(), word9.data(), word12.data()};
            // One guard slot past the count, which must stay untouched.
            std::vector<uint64_t> plain(count + 1, 0xA5A5A5A5A5A5A5A5ULL), fast(count + 1, 0xA5A5A5A5A5A5A5A5ULL);
            sha1SeedsPortable(base, lanes, count, plain.data());
            sha1SeedsAvx512(base, lanes, count, fast.data());
            // Whole vectors are compared, guard slot included, so a count of 0 still checks that
            // nothing was written.
            ASSERT_EQ(fast, plain) << "trial " << trial << ", count " << count;
        }
    }
}

// The row form: a second's points from runs at every multiple of sixteen,
// to the second's end, against the portable kernel's messages.
TEST(EmulatedAvx512, Sha1RowSeedsMatchPortable) {
    SKIP_WITHOUT_AVX2();
    std::mt19937 rng(20130105);
    for (int trial = 0; trial < 10; ++trial) {
        Sha1Block base;
        for (uint32_t& w : base) w = static_cast<uint32_t>(rng());
        const std::size_t points = 1 + rng() % 200;
        const auto word9 = static_cast<uint32_t>(rng());
        // The row form takes word 9 once for the whole second, so the reference lanes repeat that
        // one value for every point.
        std::vector<uint32_t> word5(points), word9s(points, word9), word12(points);
        for (std::size_t i = 0; i < points; ++i) {
            word5[i] = static_cast<uint32_t>(rng());
            word12[i] = static_cast<uint32_t>(rng());
        }
        std::vector<uint64_t> plain(points);
        sha1SeedsPortable(base, MessageLanes{word5.data(), word9s.data(), word12.data()}, points, plain.data());
        const Sha1RowKernel& rows = kSha1Avx512Rows;
        std::vector<Sha1RowChunk> table(rows.pointTableChunks(points)), second(rows.secondRowChunks);
        // The point table depends on words 5 and 12 and the second row on word 9; seeds combines
        // the two.
        rows.pointTable(base, word5.data(), word12.data(), points, table.data());
        rows.secondRow(base, word9, second.data());
        for (std::size_t first = 0; first < points; first += rows.runAlignment) {
            for (const std::size_t count : {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17},
                                            std::size_t{64}, std::size_t{65}, points - first}) {
                // With a runAlignment of 16 and 40 points, the run from 32 has 8 points left, so
                // only the counts 1 and 8 are tried there. The final count, points - first, is
                // never skipped and takes the run to the second's end.
                if (count > points - first) continue;
                std::vector<uint64_t> fast(count + 1, 0xA5A5A5A5A5A5A5A5ULL);
                rows.seeds(base, second.data(), table.data(), first, count, fast.data());
                // The guard is checked and then dropped, so that the sizes agree with the slice of
                // the reference below.
                ASSERT_EQ(fast.back(), 0xA5A5A5A5A5A5A5A5ULL) << "wrote past " << count;
                fast.pop_back();
                const auto from = plain.begin() + static_cast<std::ptrdiff_t>(first);
                ASSERT_EQ(fast, std::vector<uint64_t>(from, from + static_cast<std::ptrdiff_t>(count)))
                    << "trial " << trial << ", points " << first << " + " << count;
            }
        }
    }
}

}  // namespace
