// The LCG IV scan eight positions at a time, one per 32-bit lane. A word
// range is tested as max(U - low, span) == span (unsigned). The hot loop
// applies only the two most selective ranges, to two registers a step with
// one branch for both; the rare register with a lane that passes goes
// through every test. The last positions, fewer than eight, are taken by one
// more register that ends at the last position, its lanes already scanned
// masked off, so there is no scalar tail.
#include "modes/lcg_iv_scan.hpp"

#if TARN_X86
#include <immintrin.h>

namespace tarn {
namespace {

using Range = LcgIvScanPlan::WordRange;

TARN_TARGET_AVX2 inline __m256i load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

TARN_TARGET_AVX2 inline __m256i within(__m256i word, uint32_t low, uint32_t span) {
    const __m256i s = _mm256_set1_epi32(static_cast<int32_t>(span));
    const __m256i d = _mm256_sub_epi32(word, _mm256_set1_epi32(static_cast<int32_t>(low)));
    return _mm256_cmpeq_epi32(_mm256_max_epu32(d, s), s);
}

// Bit `from` of every lane moved to bit `to`, the other bits cleared.
template <int from, int to>
TARN_TARGET_AVX2 inline __m256i bitAt(__m256i w) {
    return _mm256_and_si256(_mm256_srli_epi32(w, from - to), _mm256_set1_epi32(1 << to));
}

// x (from bit 27) or y (from bit 28) of the six words w[0] to w[5]; the bit
// of H, A, B, C, D, S goes to bit 0, 1, 2, 4, 5, 3.
template <int bit>
TARN_TARGET_AVX2 inline __m256i hiddenPowerBits(const uint32_t* w) {
    const __m256i hab = _mm256_or_si256(_mm256_or_si256(bitAt<bit, 0>(load(w)), bitAt<bit, 1>(load(w + 1))),
                                        bitAt<bit, 2>(load(w + 2)));
    const __m256i cds = _mm256_or_si256(_mm256_or_si256(bitAt<bit, 4>(load(w + 3)), bitAt<bit, 5>(load(w + 4))),
                                        bitAt<bit, 3>(load(w + 5)));
    return _mm256_or_si256(hab, cds);
}

// The upper halves of the unsigned products of every lane with m.
TARN_TARGET_AVX2 inline __m256i mulHigh(__m256i a, __m256i m) {
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(a, m), 32);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), m);
    return _mm256_blend_epi32(even, odd, 0xAA);
}

// The lanes of the positions from i on that pass every test of the plan.
TARN_TARGET_AVX2 unsigned passingLanes(const LcgIvScanPlan& plan, const uint32_t* ivWords,
                                       const uint32_t* natureWords, std::size_t i) {
    const uint32_t* w = ivWords + i;
    __m256i pass = _mm256_set1_epi32(-1);
    for (int t = 0; t < plan.rangeCount; ++t) {
        const Range& r = plan.ranges[static_cast<std::size_t>(t)];
        pass = _mm256_and_si256(pass, within(load(r.nature ? natureWords + i : w + r.offset), r.low, r.span));
    }
    if (plan.hiddenPower) {
        const __m256i x = hiddenPowerBits<27>(w);
        const __m256i y = hiddenPowerBits<28>(w);
        const __m256i typeIn = _mm256_and_si256(_mm256_cmpgt_epi32(x, _mm256_set1_epi32(static_cast<int32_t>(plan.typeLow) - 1)),
                                                _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int32_t>(plan.typeHigh) + 1), x));
        const __m256i powerIn = _mm256_cmpgt_epi32(y, _mm256_set1_epi32(static_cast<int32_t>(plan.minY) - 1));
        pass = _mm256_and_si256(pass, _mm256_and_si256(typeIn, powerIn));
    }
    if (plan.pidKind != 0) {
        __m256i v = load(w + 8);
        if (plan.pidKind == 1)
            v = _mm256_or_si256(_mm256_and_si256(v, _mm256_set1_epi32(static_cast<int32_t>(0xFFFFFF00u))),
                                mulHigh(load(w + 9), _mm256_set1_epi32(126)));
        const __m256i x = _mm256_xor_si256(_mm256_xor_si256(_mm256_srli_epi32(v, 16), v),
                                           _mm256_set1_epi32(static_cast<int32_t>(plan.idXor)));
        pass = _mm256_and_si256(pass, _mm256_cmpeq_epi32(_mm256_and_si256(x, _mm256_set1_epi32(0xFFF8)),
                                                         _mm256_setzero_si256()));
    }
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(pass)));
}

// Appends the positions from i on of the lanes in m that pass every test;
// returns the new count. Kept out of the hot loop: inlined there, it left
// the 32-bit build (six free general registers, eight vector ones) passing
// loaded registers through the stack on every step, at twice the time.
__attribute__((noinline)) TARN_TARGET_AVX2 std::size_t emitPassing(const LcgIvScanPlan& plan, const uint32_t* ivWords,
                                                                   const uint32_t* natureWords, std::size_t i,
                                                                   unsigned m, int32_t* out, std::size_t n) {
    for (m &= passingLanes(plan, ivWords, natureWords, i); m != 0; m &= m - 1)
        out[n++] = static_cast<int32_t>(i) + __builtin_ctz(m);
    return n;
}

}  // namespace

TARN_TARGET_AVX2 std::size_t scanLcgIvAvx2(const LcgIvScanPlan& plan, const uint32_t* ivWords,
                                           const uint32_t* natureWords, std::size_t count, int32_t* out) {
    if (plan.never) return 0;
    if (count < 8) return scanLcgIvPortable(plan, ivWords, natureWords, count, out);
    // The two ranges of the hot loop; a plan with fewer takes the open range.
    constexpr Range kOpen{0, 0, 0, 0xFFFFFFFFu};
    const Range& r0 = plan.rangeCount > 0 ? plan.ranges[0] : kOpen;
    const Range& r1 = plan.rangeCount > 1 ? plan.ranges[1] : kOpen;
    const uint32_t* base0 = r0.nature ? natureWords : ivWords + r0.offset;
    const uint32_t* base1 = r1.nature ? natureWords : ivWords + r1.offset;
    const __m256i low0 = _mm256_set1_epi32(static_cast<int32_t>(r0.low));
    const __m256i span0 = _mm256_set1_epi32(static_cast<int32_t>(r0.span));
    const __m256i low1 = _mm256_set1_epi32(static_cast<int32_t>(r1.low));
    const __m256i span1 = _mm256_set1_epi32(static_cast<int32_t>(r1.span));

    std::size_t n = 0;
    // The lanes of the eight positions from i on that pass both ranges.
    const auto both = [&](std::size_t i) TARN_TARGET_AVX2 {
        const __m256i d0 = _mm256_sub_epi32(load(base0 + i), low0);
        const __m256i d1 = _mm256_sub_epi32(load(base1 + i), low1);
        const __m256i pass = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(d0, span0), span0),
                                              _mm256_cmpeq_epi32(_mm256_max_epu32(d1, span1), span1));
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(pass)));
    };
    const auto emit = [&](std::size_t i, unsigned m) TARN_TARGET_AVX2 {
        n = emitPassing(plan, ivWords, natureWords, i, m, out, n);
    };
    // Two registers a step: one branch for sixteen positions.
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const unsigned m0 = both(i), m1 = both(i + 8);
        if ((m0 | m1) == 0) continue;
        if (m0 != 0) emit(i, m0);
        if (m1 != 0) emit(i + 8, m1);
    }
    if (i + 8 <= count) {
        if (const unsigned m = both(i); m != 0) emit(i, m);
        i += 8;
    }
    if (i < count) {
        const std::size_t from = count - 8;
        if (const unsigned m = both(from) & (0xFFu << (i - from)) & 0xFFu; m != 0) emit(from, m);
    }
    return n;
}

}  // namespace tarn

#endif
