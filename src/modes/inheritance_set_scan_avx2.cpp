// The inherited-set scan eight positions' picks at a time. The stats not
// picked, repeated into the three fields, keep the frame's bits; the picks
// supply theirs; a 64-bit table is read at x as (low half >> x) | (high
// half >> (x - 32)), the variable shift giving 0 for counts of 32 and more.
// The last picks, fewer than eight, are tested by one more register that
// ends at the last one.
#include "modes/inheritance_set_scan.hpp"

#if TARN_X86
#include <immintrin.h>

namespace tarn {
namespace {

// Bit v of the 64-bit table (low, high) for every lane's v in 0 to 63.
TARN_TARGET_AVX2 inline __m256i tableBit(__m256i v, __m256i low, __m256i high) {
    const __m256i fromLow = _mm256_srlv_epi32(low, v);
    const __m256i fromHigh = _mm256_srlv_epi32(high, _mm256_sub_epi32(v, _mm256_set1_epi32(32)));
    return _mm256_and_si256(_mm256_or_si256(fromLow, fromHigh), _mm256_set1_epi32(1));
}

}  // namespace

TARN_TARGET_AVX2 std::size_t scanInheritedSetsAvx2(const InheritedSetMasks& masks, InheritedSetMasks::Frame frame,
                                                   const InheritedSetMasks::Picks* picks, std::size_t count,
                                                   int32_t* out) {
    const __m256i f = _mm256_set1_epi32(static_cast<int32_t>(frame));
    const __m256i six = _mm256_set1_epi32(0x3F);
    const __m256i typeLow = _mm256_set1_epi32(static_cast<int32_t>(masks.typeTable()));
    const __m256i typeHigh = _mm256_set1_epi32(static_cast<int32_t>(masks.typeTable() >> 32));
    const __m256i powerLow = _mm256_set1_epi32(static_cast<int32_t>(masks.powerTable()));
    const __m256i powerHigh = _mm256_set1_epi32(static_cast<int32_t>(masks.powerTable() >> 32));
    const __m256i zero = _mm256_setzero_si256();
    if (count < 8) return scanInheritedSetsPortable(masks, frame, picks, count, out);
    // The lanes of the eight picks from i on that pass.
    const auto passing = [&](std::size_t i) TARN_TARGET_AVX2 {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picks + i));
        const __m256i picked = _mm256_and_si256(p, six);
        const __m256i spread = _mm256_or_si256(_mm256_or_si256(picked, _mm256_slli_epi32(picked, 8)), _mm256_slli_epi32(picked, 16));
        const __m256i frameKept = _mm256_andnot_si256(spread, f);  // the frame's bits at the stats not picked
        const __m256i merged = _mm256_or_si256(frameKept, p);
        const __m256i x = _mm256_and_si256(_mm256_srli_epi32(merged, 8), six);
        const __m256i y = _mm256_and_si256(_mm256_srli_epi32(merged, 16), six);
        const __m256i inBounds = _mm256_cmpeq_epi32(_mm256_and_si256(frameKept, six), zero);
        const __m256i wanted = _mm256_and_si256(tableBit(x, typeLow, typeHigh), tableBit(y, powerLow, powerHigh));
        const __m256i pass = _mm256_andnot_si256(_mm256_cmpeq_epi32(wanted, zero), inBounds);
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(pass)));
    };
    std::size_t n = 0, i = 0;
    const auto emit = [&](std::size_t at, unsigned m) {
        for (; m != 0; m &= m - 1) out[n++] = static_cast<int32_t>(at) + __builtin_ctz(m);
    };
    for (; i + 8 <= count; i += 8) emit(i, passing(i));
    // The last picks: one more register ending at the last, its lanes
    // already tested masked off.
    if (i < count) emit(count - 8, passing(count - 8) & (0xFFu << (8 - (count - i))) & 0xFFu);
    return n;
}

}  // namespace tarn

#endif
