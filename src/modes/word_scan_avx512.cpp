// The word scan sixteen words at a time with AVX-512: an unsigned compare
// into a mask, and the positions of the set lanes compressed to the front of
// a register (vpcompressd into a register, then a plain store: the form that
// writes memory directly is slow on some CPUs). A store of sixteen never
// passes the range's end, as the group's first output index is at most its
// offset in the range; the last group loads and stores under lane masks.
#include "modes/word_scan.hpp"

#if TARN_X86
#include <immintrin.h>

namespace tarn {

TARN_TARGET_AVX512 std::size_t scanWordsAtMostAvx512(const uint32_t* words, int32_t first, int32_t last,
                                                     uint32_t limit, int32_t* out) {
    if (first > last) return 0;
    const __m512i bound = _mm512_set1_epi32(static_cast<int32_t>(limit));
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    std::size_t n = 0;
    int32_t p = first;
    for (; last - p >= 15; p += 16) {
        const __m512i w = _mm512_loadu_si512(words + p);
        const __mmask16 passing = _mm512_cmple_epu32_mask(w, bound);
        const __m512i positions = _mm512_add_epi32(lanes, _mm512_set1_epi32(p));
        _mm512_storeu_si512(out + n, _mm512_maskz_compress_epi32(passing, positions));
        n += static_cast<std::size_t>(__builtin_popcount(passing));
    }
    if (p <= last) {
        const auto inRange = static_cast<__mmask16>((1u << (last - p + 1)) - 1);
        const __m512i w = _mm512_maskz_loadu_epi32(inRange, words + p);
        const __mmask16 passing = _mm512_mask_cmple_epu32_mask(inRange, w, bound);
        const unsigned count = static_cast<unsigned>(__builtin_popcount(passing));
        const __m512i positions = _mm512_add_epi32(lanes, _mm512_set1_epi32(p));
        _mm512_mask_storeu_epi32(out + n, static_cast<__mmask16>((1u << count) - 1),
                                 _mm512_maskz_compress_epi32(passing, positions));
        n += count;
    }
    return n;
}

}  // namespace tarn

#endif
