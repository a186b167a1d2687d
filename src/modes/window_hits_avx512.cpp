// The window tests for sixteen consecutive positions per step with AVX-512:
// on the words with their sign bits flipped (see window_hits_avx2.cpp) each
// unsigned range test is one signed compare into a lane mask and the group
// bit one test into another, the masks joined by ANDs, so a step is four
// loads and about eight vector operations where AVX2 needs eleven for half
// the positions. Hits are rare, so the lanes of
// a mask are visited only when it is not empty. A range that ends within a
// group ends with a group that overlaps the one before, its lanes already
// tested masked off; a range shorter than a group goes to the AVX2 kernel.
// Only intrinsics that SIMDe also provides are used (tests/emulated).
#include "modes/window_hits.hpp"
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

struct Bounds {
    V triggerMax, bandLow, bandSpan, groupMask, thresholdMax, one;  // as in window_hits_avx2.cpp
};

TARN_TARGET_AVX512 inline V splat(uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }
TARN_TARGET_AVX512 inline V load(const uint32_t* w) { return _mm512_loadu_si512(w); }

// Bit l set when position p + l hits.
TARN_TARGET_AVX512 inline unsigned hitLanes(const uint32_t* words, int32_t p, const Bounds& b) {
    __mmask16 k = _mm512_cmple_epi32_mask(load(words + p), b.triggerMax);
    k &= _mm512_cmple_epi32_mask(_mm512_sub_epi32(load(words + p + 2), b.bandLow), b.bandSpan);
    k &= _mm512_cmple_epi32_mask(load(words + p + 3), b.thresholdMax);
    const V group = _mm512_srlv_epi32(b.groupMask, _mm512_srli_epi32(load(words + p + 1), 30));
    return _mm512_mask_test_epi32_mask(k, group, b.one);
}

}  // namespace

TARN_TARGET_AVX512 std::size_t windowHitsAvx512(const uint32_t* words, int32_t first, int32_t last,
                                                const WindowWordBounds& bounds, int32_t* out) {
    if (last - first < 15) return windowHitsAvx2(words, first, last, bounds, out);
    const uint32_t swapped = ((bounds.groupMask & 3u) << 2) | ((bounds.groupMask >> 2) & 3u);
    const Bounds b{splat(bounds.triggerMax ^ kSignFlip), splat(bounds.bandLow), splat(bounds.bandSpan ^ kSignFlip),
                   splat(swapped),                       splat(bounds.thresholdMax ^ kSignFlip), splat(1)};
    std::size_t n = 0;
    int32_t p = first;
    for (; last - p >= 15; p += 16) {
        const unsigned lanes = hitLanes(words, p, b);
        if (lanes != 0) n = appendLanePositions(lanes, p, out, n);
    }
    if (p <= last) {
        const int32_t q = last - 15;
        const unsigned fresh = ~0u << (p - q);  // lanes from p on
        const unsigned lanes = hitLanes(words, q, b) & fresh;
        if (lanes != 0) n = appendLanePositions(lanes, q, out, n);
    }
    return n;
}

}  // namespace tarn

#endif
