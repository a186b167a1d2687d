// The pattern tests for eight consecutive positions per step: five unaligned
// loads (the words b, b+1, b+3, b+7, b+10 of each lane). The words come with
// their sign bits flipped, so each unsigned range test is one signed compare
// after an offset (a word minus a stretch's low end is flipped as well),
// giving the lanes that fail; a word fails the sixteenths when it fails all
// three stretches. The two late words, which seldom pass, are tested first
// (see matchLanes). Matches are rare, so the lanes of a mask are visited only
// when it is not empty. A range that ends within a group ends with a group
// that overlaps the one before, its lanes already tested masked off; a range
// shorter than a group is left to the portable loop.
#include "modes/pattern_matches.hpp"
#include "modes/lane_positions.hpp"

#if TARN_X86
#include <immintrin.h>

namespace tarn {
namespace {

using V = __m256i;

struct Bounds {  // every maximum and span with its sign bit flipped
    V firstMax, lateLow, lateSpan;
    V sixteenthsFirstMax, secondLow, secondSpan, thirdLow, thirdSpan;
};

TARN_TARGET_AVX2 inline V splat(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
TARN_TARGET_AVX2 inline V load(const uint32_t* w) { return _mm256_loadu_si256(reinterpret_cast<const V*>(w)); }
// All ones in the lanes where w - low > span, unsigned, on flipped w and span.
TARN_TARGET_AVX2 inline V outsideStretch(V w, V low, V span) { return _mm256_cmpgt_epi32(_mm256_sub_epi32(w, low), span); }

TARN_TARGET_AVX2 inline V outsideSixteenths(V w, const Bounds& b) {
    return _mm256_and_si256(_mm256_cmpgt_epi32(w, b.sixteenthsFirstMax),
                            _mm256_and_si256(outsideStretch(w, b.secondLow, b.secondSpan),
                                             outsideStretch(w, b.thirdLow, b.thirdSpan)));
}

// Bit l set when position p + l matches; w points at the word b of lane 0.
// Both late words pass in one lane in 400 (pattern 1) or 10000 (pattern 2),
// so they are tested first and the other three words only for the few
// groups in which some lane passes them: a branch seldom taken.
TARN_TARGET_AVX2 inline unsigned matchLanes(const uint32_t* w, const Bounds& b) {
    const V late = _mm256_or_si256(outsideStretch(load(w + 7), b.lateLow, b.lateSpan),
                                   outsideStretch(load(w + 10), b.lateLow, b.lateSpan));
    const auto lateFailed = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(late)));
    if (lateFailed == 0xFFu) return 0;
    const V early = _mm256_or_si256(_mm256_cmpgt_epi32(load(w), b.firstMax),
                                    _mm256_or_si256(outsideSixteenths(load(w + 1), b), outsideSixteenths(load(w + 3), b)));
    const auto earlyFailed = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(early)));
    return ~(lateFailed | earlyFailed) & 0xFFu;
}

}  // namespace

TARN_TARGET_AVX2 std::size_t patternMatchesAvx2(const uint32_t* words, int32_t first, int32_t last,
                                                const PatternWordBounds& bounds, int32_t* out) {
    if (last - first < 7) return patternMatchesPortable(words, first, last, bounds, out);
    constexpr uint32_t f = kSignFlip;
    const Bounds b{splat(bounds.firstMax ^ f),          splat(bounds.late.low),        splat(bounds.late.span ^ f),
                   splat(kSixteenthsFirstMax ^ f),      splat(kSixteenthsSecond.low), splat(kSixteenthsSecond.span ^ f),
                   splat(kSixteenthsThird.low),         splat(kSixteenthsThird.span ^ f)};
    std::size_t n = 0;
    int32_t p = first;
    for (; last - p >= 7; p += 8) {
        const unsigned lanes = matchLanes(words + p + bounds.base, b);
        if (lanes != 0) n = appendLanePositions(lanes, p, out, n);
    }
    if (p <= last) {
        const int32_t q = last - 7;
        const unsigned fresh = ~0u << (p - q);  // lanes from p on
        const unsigned lanes = matchLanes(words + q + bounds.base, b) & fresh;
        if (lanes != 0) n = appendLanePositions(lanes, q, out, n);
    }
    return n;
}

}  // namespace tarn

#endif
