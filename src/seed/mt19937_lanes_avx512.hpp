// The MT19937 steps in the lanes of an AVX-512 register, shared by the
// batch preparation (mt19937_avx512.cpp) and the seed sieve's lane kernel
// (src/modes/iv_seed_sieve_avx512.cpp). Include within the file's own
// diagnostic settings for the AVX-512 header.
#pragma once

#include "seed/simd_target.hpp"

#if TARN_X86
#include <immintrin.h>

#include <cstdint>

namespace tarn::mt_avx512 {

using V = __m512i;

TARN_TARGET_AVX512 inline V splat(uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }

// One step of the initialisation in every chain.
template <int N>
TARN_TARGET_AVX512 inline void step(V (&word)[N], V index, V multiplier) {
    for (int c = 0; c < N; ++c)
        word[c] = _mm512_add_epi32(_mm512_mullo_epi32(multiplier, _mm512_xor_si512(word[c], _mm512_srli_epi32(word[c], 30))), index);
}

// Twisted word from initial words k (`w`), k + 1 (`next`) and k + 397 (`far`).
TARN_TARGET_AVX512 inline V twisted(V w, V next, V far) {
    // Bit 31 of w, bits 0 to 30 of next.
    const V y = _mm512_ternarylogic_epi32(w, next, splat(0x80000000u), 0xE4);
    const __mmask16 odd = _mm512_test_epi32_mask(y, splat(1));
    const V x = _mm512_xor_si512(far, _mm512_srli_epi32(y, 1));
    return _mm512_mask_xor_epi32(x, odd, x, splat(0x9908B0DFu));
}

// The top five bits of the tempered outputs of sixteen twisted words
// (mtFiveBits lane by lane); 0x78 is a ^ (b & c).
TARN_TARGET_AVX512 inline V fiveBits(V x) {
    const V y1 = _mm512_xor_si512(x, _mm512_srli_epi32(x, 11));
    const V y2 = _mm512_ternarylogic_epi32(y1, _mm512_slli_epi32(y1, 7), splat(0x9D2C5680u), 0x78);
    return _mm512_ternarylogic_epi32(_mm512_srli_epi32(y2, 27), _mm512_srli_epi32(y2, 12), splat(0x1D), 0x78);
}

}  // namespace tarn::mt_avx512
#endif
