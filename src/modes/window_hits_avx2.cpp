// The window tests for eight consecutive positions per step: four unaligned
// loads (the words p, p+1, p+2, p+3 of each lane), unsigned range tests by
// max and compare, the group bit by a variable shift of the mask into the
// sign bit, and one mask of the lanes where all four hold. Hits are rare, so
// the lanes of a mask are visited only when it is not empty. A range that
// ends within a group ends with a group that overlaps the one before, its
// lanes already tested masked off; a range shorter than a group is left to
// the portable loop.
#include "modes/window_hits.hpp"

#if TARN_X86
#include <immintrin.h>

namespace tarn {
namespace {

using V = __m256i;

struct Bounds {
    V triggerMax, bandLow, bandSpan, groupMask, thresholdMax;
};

TARN_TARGET_AVX2 inline V splat(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
TARN_TARGET_AVX2 inline V load(const uint32_t* w) { return _mm256_loadu_si256(reinterpret_cast<const V*>(w)); }
// All ones in the lanes where w <= bound, unsigned.
TARN_TARGET_AVX2 inline V atMost(V w, V bound) { return _mm256_cmpeq_epi32(_mm256_max_epu32(w, bound), bound); }

// Bit l set when position p + l hits.
TARN_TARGET_AVX2 inline unsigned hitLanes(const uint32_t* words, int32_t p, const Bounds& b) {
    const V trigger = atMost(load(words + p), b.triggerMax);
    const V group = _mm256_slli_epi32(_mm256_srlv_epi32(b.groupMask, _mm256_srli_epi32(load(words + p + 1), 30)), 31);
    const V band = atMost(_mm256_sub_epi32(load(words + p + 2), b.bandLow), b.bandSpan);
    const V threshold = atMost(load(words + p + 3), b.thresholdMax);
    const V all = _mm256_and_si256(_mm256_and_si256(trigger, band), _mm256_and_si256(group, threshold));
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(all)));
}

inline std::size_t emitLanes(unsigned lanes, int32_t p, int32_t* out, std::size_t n) {
    for (; lanes != 0; lanes &= lanes - 1) out[n++] = p + __builtin_ctz(lanes);
    return n;
}

}  // namespace

TARN_TARGET_AVX2 std::size_t windowHitsAvx2(const uint32_t* words, int32_t first, int32_t last,
                                            const WindowWordBounds& bounds, int32_t* out) {
    if (last - first < 7) return windowHitsPortable(words, first, last, bounds, out);
    const Bounds b{splat(bounds.triggerMax), splat(bounds.bandLow), splat(bounds.bandSpan), splat(bounds.groupMask),
                   splat(bounds.thresholdMax)};
    std::size_t n = 0;
    int32_t p = first;
    for (; last - p >= 7; p += 8) {
        const unsigned lanes = hitLanes(words, p, b);
        if (lanes != 0) n = emitLanes(lanes, p, out, n);
    }
    if (p <= last) {
        const int32_t q = last - 7;
        const unsigned fresh = ~0u << (p - q);  // lanes from p on
        const unsigned lanes = hitLanes(words, q, b) & fresh;
        if (lanes != 0) n = emitLanes(lanes, q, out, n);
    }
    return n;
}

}  // namespace tarn

#endif
