#include "modes/pattern_matches.hpp"

namespace tarn {
namespace {

constexpr uint32_t inStretch(uint32_t word, WordStretch s) { return static_cast<uint32_t>(word - s.low <= s.span); }

constexpr uint32_t inSixteenths(uint32_t word) {
    return static_cast<uint32_t>(word <= kSixteenthsFirstMax) | inStretch(word, kSixteenthsSecond) |
           inStretch(word, kSixteenthsThird);
}

}  // namespace

std::size_t patternMatchesPortable(const uint32_t* words, int32_t first, int32_t last, const PatternWordBounds& b,
                                   int32_t* out) {
    std::size_t n = 0;
    for (int32_t p = first; p <= last; ++p) {
        const uint32_t* w = words + p + b.base;
        const auto u = [w](int k) { return w[k] ^ kSignFlip; };
        // The late stretch passes one word in twenty (pattern 1) or a
        // hundred (pattern 2): tested first, by a branch seldom taken.
        if (inStretch(u(7), b.late) == 0) continue;
        const uint32_t match = static_cast<uint32_t>(u(0) <= b.firstMax) & inSixteenths(u(1)) & inSixteenths(u(3)) &
                               inStretch(u(10), b.late);
        out[n] = p;
        n += match;  // written always, kept when it matches: no branch
    }
    return n;
}

PatternMatchKernel patternMatchesFor(CpuDispatch dispatch) {
#if TARN_X86
    if (dispatch.level >= CpuLevel::Avx512) return patternMatchesAvx512;
    if (dispatch.level >= CpuLevel::Avx2) return patternMatchesAvx2;
#else
    (void)dispatch;
#endif
    return patternMatchesPortable;
}

}  // namespace tarn
