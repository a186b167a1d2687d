// The shuffle-match draws of eight consecutive positions at once, one per
// 32-bit lane, by the same branch-free steps as ShuffleDraw::drawFastAt:
// the scaled index stepped over the numbers drawn so far in ascending order,
// then merged into that order with a min and a max per entry.
#include "modes/shuffle_matches.hpp"

#if TARN_X86
#include <immintrin.h>


namespace tarn {
namespace {

using V = __m256i;

// floor(w * n / 2^32) in every lane.
TARN_TARGET_AVX2 inline V scaleLanes(V w, V n) {
    const V even = _mm256_srli_epi64(_mm256_mul_epu32(w, n), 32);
    const V odd = _mm256_mul_epu32(_mm256_srli_epi64(w, 32), n);
    return _mm256_blend_epi32(even, odd, 0xAA);
}

// Match flags (one bit per lane) of the eight positions p to p + 7.
TARN_TARGET_AVX2 int matchLanes(const uint32_t* words, int32_t p, const V* wanted, int wantedCount) {
    V drawn[kDrawCount];
    V taken[kDrawCount + 1];
    for (int j = 0; j < kDrawCount; ++j) {
        const V w = _mm256_loadu_si256(reinterpret_cast<const V*>(words + p + j));
        V v = scaleLanes(w, _mm256_set1_epi32(kDrawPool - j));
        // Values stay below 256, so signed compares are exact. Subtracting
        // the all-ones mask of "taken <= v" adds one.
        for (int m = 0; m < j; ++m) v = _mm256_sub_epi32(v, _mm256_xor_si256(_mm256_cmpgt_epi32(taken[m], v), _mm256_set1_epi32(-1)));
        drawn[j] = v;
        taken[j] = _mm256_set1_epi32(0xFF);
        for (int m = j; m > 0; --m) taken[m] = _mm256_max_epi32(taken[m - 1], _mm256_min_epi32(taken[m], v));
        taken[0] = _mm256_min_epi32(taken[0], v);
    }
    V all = _mm256_set1_epi32(-1);
    for (int k = 0; k < wantedCount; ++k) {
        V found = _mm256_setzero_si256();
        for (int j = 0; j < kDrawCount; ++j) found = _mm256_or_si256(found, _mm256_cmpeq_epi32(drawn[j], wanted[k]));
        all = _mm256_and_si256(all, found);
    }
    return _mm256_movemask_ps(_mm256_castsi256_ps(all));
}

}  // namespace

TARN_TARGET_AVX2 void shuffleMatchesAvx2(const uint32_t* words, int32_t first, int32_t last, const WantedNumbers& wanted,
                                  uint8_t* flags) {
    if (first > last) return;
    if (!wanted.reachable()) {
        for (int32_t p = first; p <= last; ++p) flags[p - first] = 0;
        return;
    }
    V numbers[kDrawCount];
    int count = 0;
    for (int n = 0; n < kDrawPool; ++n)
        if ((wanted.mask() >> n) & 1) numbers[count++] = _mm256_set1_epi32(n);

    int32_t p = first;
    for (; last - p >= 7; p += 8) {
        const int bits = matchLanes(words, p, numbers, count);
        for (int l = 0; l < 8; ++l) flags[p - first + l] = static_cast<uint8_t>((bits >> l) & 1);
    }
    if (p <= last) shuffleMatchesPortable(words, p, last, wanted, flags + (p - first));
}

}  // namespace tarn

#endif
