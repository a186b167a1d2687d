// The AVX-512 window kernel under emulation against the portable one (see
// lcg_fill_avx512_test.cpp).
#include "emulated/emulated_avx512.hpp"

#define tarn tarn_emulated
#include "modes/window_hits.cpp"
#include "modes/window_hits_avx512.cpp"
#undef tarn

// The AVX2 kernel that the chooser names and short ranges go to.
std::size_t tarn_emulated::windowHitsAvx2(const uint32_t* words, int32_t first, int32_t last,
                                          const WindowWordBounds& bounds, int32_t* out) {
    return windowHitsPortable(words, first, last, bounds, out);
}

namespace {

using namespace tarn_emulated;

TEST(EmulatedAvx512, WindowHitsMatchPortable) {
    SKIP_WITHOUT_AVX2();
    // Words near the trigger, band and threshold bounds and of every group,
    // so that many positions hit.
    std::mt19937 gen(11);
    std::vector<uint32_t> words(2900);
    // The kernels take the words with their sign bits flipped.
    for (uint32_t& w : words) w = (static_cast<uint32_t>(gen()) >> (gen() % 2 == 0 ? 3 : 0)) ^ kSignFlip;
    const std::vector<std::pair<int32_t, int32_t>> ranges{{0, 2800}, {0, 14}, {0, 15}, {0, 16}, {3, 33},
                                                           {5, 36},  {7, 6},  {9, 9},  {1, 100}};
    std::size_t hits = 0;
    for (const WindowWordBounds& b : {WindowWordBounds{214748364, 0, 0xFFFFFFFF, 15, 0xFFFFFFFF},
                                      WindowWordBounds{0x7FFFFFFF, 0x10000000, 0x20000000, 0x5, 0x40000000},
                                      WindowWordBounds{0xFFFFFFFF, 0, 0xFFFFFFFF, 0x8, 0xFFFFFFFF}}) {
        for (const auto& [first, last] : ranges) {
            const std::size_t room = static_cast<std::size_t>(last >= first ? last - first + 1 : 0) + 1;
            std::vector<int32_t> plain(room, -7), fast(room, -7);
            const std::size_t n = windowHitsPortable(words.data(), first, last, b, plain.data());
            plain.resize(n);
            fast.resize(windowHitsAvx512(words.data(), first, last, b, fast.data()));
            ASSERT_EQ(fast, plain) << "range " << first << ".." << last;
            hits += n;
        }
    }
    EXPECT_GT(hits, 1000u);
}

}  // namespace
