// The frame scan with AVX2: the values of stat j for 32 consecutive frames
// are 32 consecutive bytes (from output first + offset[j]), so two signed
// byte compares per bounded stat test all 32 frames, and one movemask gives
// the frames that pass them all.
#include "seed/iv_frame_scan.hpp"

#if TARN_X86
#include <immintrin.h>

namespace tarn {

TARN_TARGET_AVX2 uint32_t ivFramesInBoundsAvx2(const uint8_t* fiveBits, int first, int count,
                                               const IvFrameBounds& bounds) {
    if (count <= 0) return 0;
    __m256i fail = _mm256_setzero_si256();
    for (std::size_t j = 0; j < static_cast<std::size_t>(bounds.tests); ++j) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fiveBits + first + bounds.offset[j]));
        const __m256i low = _mm256_cmpgt_epi8(_mm256_set1_epi8(bounds.floor[j]), v);
        const __m256i high = _mm256_cmpgt_epi8(v, _mm256_set1_epi8(bounds.ceiling[j]));
        fail = _mm256_or_si256(fail, _mm256_or_si256(low, high));
    }
    const auto pass = ~static_cast<uint32_t>(_mm256_movemask_epi8(fail));
    return count >= kIvFrameScanWidth ? pass : pass & ((uint32_t{1} << count) - 1);
}

}  // namespace tarn
#endif
