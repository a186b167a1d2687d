// The word scan eight words at a time: an unsigned compare (by flipping the
// sign bits) gives a mask of the passing lanes, and only set bits are visited.
#include "modes/word_scan.hpp"

#if TARN_X86
#include <immintrin.h>


namespace tarn {

TARN_TARGET_AVX2 std::size_t scanWordsAtMostAvx2(const uint32_t* words, int32_t first, int32_t last, uint32_t limit,
                                          int32_t* out) {
    if (first > last) return 0;
    const __m256i flip = _mm256_set1_epi32(static_cast<int32_t>(0x80000000u));
    // x <= limit exactly when not (x > limit), compared as signed after the flip.
    const __m256i bound = _mm256_xor_si256(_mm256_set1_epi32(static_cast<int32_t>(limit)), flip);
    std::size_t n = 0;
    int32_t p = first;
    for (; last - p >= 7; p += 8) {
        const __m256i w = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + p)), flip);
        unsigned above = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(w, bound))));
        for (unsigned passing = ~above & 0xFFu; passing != 0; passing &= passing - 1)
            out[n++] = p + __builtin_ctz(passing);
    }
    return n + scanWordsAtMostPortable(words, p, last, limit, out + n);
}

}  // namespace tarn

#endif
