// The window tests for eight consecutive positions per step: four unaligned
// loads (the words p, p+1, p+2, p+3 of each lane). The words come with their
// sign bits flipped, so each unsigned range test is one signed compare (a
// word minus the band's low end is flipped as well), each giving the lanes
// that fail; the group is the flipped word's top two bits, which name group
// g XOR 2, tested by a variable shift of a mask with its halves swapped into
// the sign bit. With a band, the trigger and the band go first (hitLanes).
// Hits are rare, so the lanes of a mask are visited only when
// it is not empty. With a band, two groups share one branch on the trigger
// and the band (sixteen positions a step; about 8% off the 0-2800 scan). A range that ends within a group ends with a group that
// overlaps the one before, its lanes already tested masked off; a range
// shorter than a group is left to the portable loop.
#include "modes/window_hits.hpp"
#include "modes/lane_positions.hpp"

#if TARN_X86
#include <immintrin.h>

namespace tarn {
namespace {

using V = __m256i;

struct Bounds {
    V triggerMax, bandLow, bandSpan, groupMask, thresholdMax;  // bounds with their sign bits flipped
};

TARN_TARGET_AVX2 inline V splat(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
TARN_TARGET_AVX2 inline V load(const uint32_t* w) { return _mm256_loadu_si256(reinterpret_cast<const V*>(w)); }

// Bit l set when position p + l hits. With one of the rule's bands chosen,
// a lane passes the trigger and the band at most one time in 80 (a band is
// at most a quarter of the words), so when `bandFirst` those two are tested
// first and
// the group and the threshold only for the few groups in which a lane
// passes them, behind a branch seldom taken. Without a band the trigger alone
// passes a lane in twenty, too often for a branch, and all four are tested.
template <bool bandFirst>
TARN_TARGET_AVX2 inline unsigned hitLanes(const uint32_t* words, int32_t p, const Bounds& b) {
    const V trigger = _mm256_cmpgt_epi32(load(words + p), b.triggerMax);
    const V band = _mm256_cmpgt_epi32(_mm256_sub_epi32(load(words + p + 2), b.bandLow), b.bandSpan);
    const V early = _mm256_or_si256(trigger, band);
    if (bandFirst && _mm256_movemask_ps(_mm256_castsi256_ps(early)) == 0xFF) return 0;
    const V threshold = _mm256_cmpgt_epi32(load(words + p + 3), b.thresholdMax);
    const V group = _mm256_slli_epi32(_mm256_srlv_epi32(b.groupMask, _mm256_srli_epi32(load(words + p + 1), 30)), 31);
    const V failed = _mm256_or_si256(early, threshold);
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(failed, group))));
}

// The lanes that fail the trigger or the band (all ones: none passes them).
TARN_TARGET_AVX2 inline V earlyFailures(const uint32_t* words, int32_t p, const Bounds& b) {
    const V trigger = _mm256_cmpgt_epi32(load(words + p), b.triggerMax);
    const V band = _mm256_cmpgt_epi32(_mm256_sub_epi32(load(words + p + 2), b.bandLow), b.bandSpan);
    return _mm256_or_si256(trigger, band);
}

template <bool bandFirst>
TARN_TARGET_AVX2 std::size_t hitsOfRange(const uint32_t* words, int32_t first, int32_t last, const Bounds& b,
                                         int32_t* out) {
    std::size_t n = 0;
    int32_t p = first;
    if constexpr (bandFirst) {
        const V allFailed = _mm256_set1_epi32(-1);
        for (; last - p >= 15; p += 16) {
            const V early = _mm256_and_si256(earlyFailures(words, p, b), earlyFailures(words, p + 8, b));
            if (_mm256_testc_si256(early, allFailed)) continue;
            if (const unsigned lanes = hitLanes<true>(words, p, b); lanes != 0) n = appendLanePositions(lanes, p, out, n);
            if (const unsigned lanes = hitLanes<true>(words, p + 8, b); lanes != 0) n = appendLanePositions(lanes, p + 8, out, n);
        }
    }
    for (; last - p >= 7; p += 8) {
        const unsigned lanes = hitLanes<bandFirst>(words, p, b);
        if (lanes != 0) n = appendLanePositions(lanes, p, out, n);
    }
    if (p <= last) {
        const int32_t q = last - 7;
        const unsigned fresh = ~0u << (p - q);  // lanes from p on
        const unsigned lanes = hitLanes<bandFirst>(words, q, b) & fresh;
        if (lanes != 0) n = appendLanePositions(lanes, q, out, n);
    }
    return n;
}

}  // namespace

TARN_TARGET_AVX2 std::size_t windowHitsAvx2(const uint32_t* words, int32_t first, int32_t last,
                                            const WindowWordBounds& bounds, int32_t* out) {
    if (last - first < 7) return windowHitsPortable(words, first, last, bounds, out);
    // Group g of a flipped word reads as g XOR 2: bits 0, 1 and 2, 3 swap.
    const uint32_t swapped = ((bounds.groupMask & 3u) << 2) | ((bounds.groupMask >> 2) & 3u);
    const Bounds b{splat(bounds.triggerMax ^ kSignFlip), splat(bounds.bandLow), splat(bounds.bandSpan ^ kSignFlip),
                   splat(swapped), splat(bounds.thresholdMax ^ kSignFlip)};
    return bounds.bandSpan != 0xFFFFFFFFu ? hitsOfRange<true>(words, first, last, b, out)
                                          : hitsOfRange<false>(words, first, last, b, out);
}

}  // namespace tarn

#endif
