// The MT19937 steps in the lanes of an AVX2 register, shared by the batch
// preparation (mt19937_avx2.cpp) and the seed sieve's lane kernel
// (src/modes/iv_seed_sieve_avx2.cpp).
#pragma once

#include "seed/simd_target.hpp"

#if TARN_X86
#include <immintrin.h>

#include <cstdint>

namespace tarn::mt_avx2 {

using V = __m256i;

TARN_TARGET_AVX2 inline V splat(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }

// The initial word after `prev`; `index` holds its position.
TARN_TARGET_AVX2 inline V nextWord(V prev, V index, V multiplier) {
    return _mm256_add_epi32(_mm256_mullo_epi32(multiplier, _mm256_xor_si256(prev, _mm256_srli_epi32(prev, 30))), index);
}

// Twisted word from initial words k (`w`), k + 1 (`next`) and k + 397 (`far`).
TARN_TARGET_AVX2 inline V twisted(V w, V next, V far) {
    const V y = _mm256_or_si256(_mm256_and_si256(w, splat(0x80000000u)), _mm256_and_si256(next, splat(0x7FFFFFFFu)));
    // All ones where y is odd.
    const V odd = _mm256_srai_epi32(_mm256_slli_epi32(y, 31), 31);
    return _mm256_xor_si256(_mm256_xor_si256(far, _mm256_srli_epi32(y, 1)), _mm256_and_si256(odd, splat(0x9908B0DFu)));
}

// mtFiveBits lane by lane.
TARN_TARGET_AVX2 inline V fiveBits(V x) {
    const V y1 = _mm256_xor_si256(x, _mm256_srli_epi32(x, 11));
    const V y2 = _mm256_xor_si256(y1, _mm256_and_si256(_mm256_slli_epi32(y1, 7), splat(0x9D2C5680u)));
    return _mm256_xor_si256(_mm256_srli_epi32(y2, 27), _mm256_and_si256(_mm256_srli_epi32(y2, 12), splat(0x1D)));
}

}  // namespace tarn::mt_avx2
#endif
