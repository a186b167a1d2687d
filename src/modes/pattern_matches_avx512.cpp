// The pattern tests for sixteen consecutive positions per step with
// AVX-512: on the words with their sign bits flipped (see
// pattern_matches_avx2.cpp) each unsigned range test is one signed compare
// into a lane mask (after an offset for a stretch), the three stretches of the sixteenths joined by
// mask ors, and all five tests joined by mask ANDs. Matches
// are rare, so the lanes of a mask are visited only when it is not empty. A
// range that ends within a group ends with a group that overlaps the one
// before, its lanes already tested masked off; a range shorter than a group
// goes to the AVX2 kernel. Only intrinsics that SIMDe also provides are used
// (tests/emulated).
#include "modes/pattern_matches.hpp"
#include "modes/lane_positions.hpp"

#if TARN_X86
// g++ 12 warns, inside its own AVX-512 header, of the undefined register
// that the unmasked forms of many intrinsics start from.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

namespace tarn {
namespace {

using V = __m512i;

struct Bounds {  // every maximum and span with its sign bit flipped
    V firstMax, lateLow, lateSpan;
    V sixteenthsFirstMax, secondLow, secondSpan, thirdLow, thirdSpan;
};

TARN_TARGET_AVX512 inline V splat(uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }
TARN_TARGET_AVX512 inline V load(const uint32_t* w) { return _mm512_loadu_si512(w); }

TARN_TARGET_AVX512 inline __mmask16 inSixteenths(V w, const Bounds& b) {
    return static_cast<__mmask16>(_mm512_cmple_epi32_mask(w, b.sixteenthsFirstMax) |
                                  _mm512_cmple_epi32_mask(_mm512_sub_epi32(w, b.secondLow), b.secondSpan) |
                                  _mm512_cmple_epi32_mask(_mm512_sub_epi32(w, b.thirdLow), b.thirdSpan));
}

// Bit l set when position p + l matches; w points at the word b of lane 0.
// The two late words, which seldom pass, first (see pattern_matches_avx2.cpp).
TARN_TARGET_AVX512 inline unsigned matchLanes(const uint32_t* w, const Bounds& b) {
    __mmask16 k = _mm512_cmple_epi32_mask(_mm512_sub_epi32(load(w + 7), b.lateLow), b.lateSpan);
    k &= _mm512_cmple_epi32_mask(_mm512_sub_epi32(load(w + 10), b.lateLow), b.lateSpan);
    if (k == 0) return 0;
    return k & _mm512_cmple_epi32_mask(load(w), b.firstMax) & inSixteenths(load(w + 1), b) & inSixteenths(load(w + 3), b);
}

}  // namespace

TARN_TARGET_AVX512 std::size_t patternMatchesAvx512(const uint32_t* words, int32_t first, int32_t last,
                                                    const PatternWordBounds& bounds, int32_t* out) {
    if (last - first < 15) return patternMatchesAvx2(words, first, last, bounds, out);
    constexpr uint32_t f = kSignFlip;
    const Bounds b{splat(bounds.firstMax ^ f),          splat(bounds.late.low),        splat(bounds.late.span ^ f),
                   splat(kSixteenthsFirstMax ^ f),      splat(kSixteenthsSecond.low), splat(kSixteenthsSecond.span ^ f),
                   splat(kSixteenthsThird.low),         splat(kSixteenthsThird.span ^ f)};
    std::size_t n = 0;
    int32_t p = first;
    for (; last - p >= 15; p += 16) {
        const unsigned lanes = matchLanes(words + p + bounds.base, b);
        if (lanes != 0) n = appendLanePositions(lanes, p, out, n);
    }
    if (p <= last) {
        const int32_t q = last - 15;
        const unsigned fresh = ~0u << (p - q);  // lanes from p on
        const unsigned lanes = matchLanes(words + q + bounds.base, b) & fresh;
        if (lanes != 0) n = appendLanePositions(lanes, q, out, n);
    }
    return n;
}

}  // namespace tarn

#endif
