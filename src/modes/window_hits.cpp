#include "modes/window_hits.hpp"

namespace tarn {

std::size_t windowHitsPortable(const uint32_t* words, int32_t first, int32_t last, const WindowWordBounds& b,
                               int32_t* out) {
    // One position in twenty passes the trigger: those first, then the other
    // three tests on them only. Each candidate is written always and kept
    // when it passes, without a branch.
    const auto u = [words](int32_t p) { return words[p] ^ kSignFlip; };
    std::size_t triggers = 0;
    for (int32_t p = first; p <= last; ++p) {
        out[triggers] = p;
        triggers += u(p) <= b.triggerMax ? 1 : 0;
    }
    std::size_t n = 0;
    for (std::size_t i = 0; i < triggers; ++i) {
        const int32_t p = out[i];
        const uint32_t hit = static_cast<uint32_t>(u(p + 2) - b.bandLow <= b.bandSpan) &
                             (b.groupMask >> (u(p + 1) >> 30)) & static_cast<uint32_t>(u(p + 3) <= b.thresholdMax);
        out[n] = p;
        n += hit & 1u;
    }
    return n;
}

WindowHitKernel windowHitsFor(CpuDispatch dispatch) {
#if TARN_X86
    if (dispatch.level >= CpuLevel::Avx512) return windowHitsAvx512;
    if (dispatch.level >= CpuLevel::Avx2) return windowHitsAvx2;
#else
    (void)dispatch;
#endif
    return windowHitsPortable;
}

}  // namespace tarn
