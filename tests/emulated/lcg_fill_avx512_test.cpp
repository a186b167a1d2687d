// The AVX-512 kernels on any x86 machine with AVX2 (emulated_avx512.hpp):
// their sources compiled once more, every AVX-512 intrinsic in SIMDe's
// portable form, and compared with the plain kernels as the dispatch tests
// compare them on a CPU that has AVX-512. This checks the kernels' logic,
// lane by lane, where the machine cannot run them; the dispatch tests still
// run the real instructions where it can. One source file per kernel file,
// as the kernels' file-local helpers share names. This one: the LCG fills.
#include "emulated/emulated_avx512.hpp"

#define tarn tarn_emulated
#include "seed/lcg_fill.cpp"
#include "seed/lcg_fill_avx512.cpp"
#undef tarn

// The AVX2 fills that the chooser of lcg_fill.cpp names; never called here.
void tarn_emulated::fillLcgAvx2(uint64_t* states, uint32_t* upper, std::size_t from, std::size_t to) {
    fillLcgPlain(states, upper, from, to);
}
void tarn_emulated::fillLcgUpperAvx2(uint64_t start, uint32_t* upper, std::size_t count, uint32_t flip) {
    fillLcgUpperPlain(start, upper, count, flip);
}

namespace {

namespace emulated = tarn_emulated;

constexpr uint64_t kSeed = 0x6B65C03BDC0AD004ULL;

TEST(EmulatedAvx512, UpperFillMatchesPlain) {
    SKIP_WITHOUT_AVX2();
    for (const uint64_t start : {kSeed, uint64_t{0}, ~uint64_t{0}}) {
        for (const std::size_t count : {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 104, 112, 2804, 2831}) {
            std::vector<uint32_t> plain(count + 40, 0xDEADBEEF), fast(count + 40, 0xDEADBEEF);
            for (const uint32_t flip : {0u, emulated::kSignFlip}) {
                emulated::fillLcgUpperPlain(start, plain.data(), count, flip);
                emulated::fillLcgUpperAvx512(start, fast.data(), count, flip);
                ASSERT_EQ(fast, plain) << "count " << count << " flip " << flip;
            }
        }
    }
}

TEST(EmulatedAvx512, TableFillMatchesPlain) {
    SKIP_WITHOUT_AVX2();
    for (const std::size_t from : {std::size_t{1}, std::size_t{2}, std::size_t{31}}) {
        for (const std::size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 2830}) {
            const std::size_t to = from + length - 1, size = from + length + 8;
            std::vector<uint64_t> plainStates(size, 7), fastStates(size, 7);
            std::vector<uint32_t> plainUpper(size, 7), fastUpper(size, 7);
            plainStates[from - 1] = fastStates[from - 1] = kSeed;
            emulated::fillLcgPlain(plainStates.data(), plainUpper.data(), from, to);
            emulated::fillLcgAvx512(fastStates.data(), fastUpper.data(), from, to);
            ASSERT_EQ(fastStates, plainStates) << "from " << from << ", length " << length;
            ASSERT_EQ(fastUpper, plainUpper) << "from " << from << ", length " << length;
        }
    }
}

}  // namespace
