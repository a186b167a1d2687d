// The word scan eight words at a time, without a branch per passing word:
// an unsigned compare (x <= limit exactly when max(x, limit) = limit) gives
// an eight-bit mask of the passing lanes; a 256-entry table turns the mask
// into the lane numbers of its set bits, which are widened, offset by the
// group's first position and stored whole, and the output moves on by the
// mask's bit count. A store of eight never passes the range's end: the
// group's first output index is at most its offset in the range. The last
// words of a range that ends within a group go through the portable loop.
#include "modes/word_scan.hpp"

#if TARN_X86
#include <immintrin.h>

#include <array>
#include <cstring>

namespace tarn {
namespace {

// Entry m: the numbers of the set bits of m, ascending, one per byte.
constexpr std::array<uint64_t, 256> kSetBitLanes = [] {
    std::array<uint64_t, 256> table{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned k = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            if ((m >> bit) & 1) table[m] |= uint64_t{bit} << (8 * k++);
    }
    return table;
}();

}  // namespace

TARN_TARGET_AVX2 std::size_t scanWordsAtMostAvx2(const uint32_t* words, int32_t first, int32_t last, uint32_t limit,
                                                 int32_t* out) {
    if (first > last) return 0;
    const __m256i bound = _mm256_set1_epi32(static_cast<int32_t>(limit));
    std::size_t n = 0;
    int32_t p = first;
    for (; last - p >= 7; p += 8) {
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + p));
        const __m256i passing = _mm256_cmpeq_epi32(_mm256_max_epu32(w, bound), bound);
        const auto mask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(passing)));
        const __m256i lanes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kSetBitLanes[mask])));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n), _mm256_add_epi32(lanes, _mm256_set1_epi32(p)));
        n += static_cast<std::size_t>(__builtin_popcount(mask));
    }
    return n + scanWordsAtMostPortable(words, p, last, limit, out + n);
}

}  // namespace tarn

#endif
