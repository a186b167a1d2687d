/*
 * Reduces twelve bounds to a short list of byte tests, then checks consecutive frames against it
 * and returns the passing ones as a bit mask. Tests are packed at the front, so a kernel loops
 * over bounds.tests entries only. Both kernels share one signature, so callers can hold either.
 */
#include "seed/iv_frame_scan.hpp"

#include <algorithm>

namespace tarn {

IvFrameBounds ivFrameBounds(const IvBounds& bounds, bool shifted) {
    // H, A, B, C, D, S from outputs d to d + 5, or shifted d + 1, d + 2,
    // d + 3, d + 6, d + 4, d + 5.
    static constexpr std::array<uint8_t, 6> kPlain{0, 1, 2, 3, 4, 5}, kShifted{1, 2, 3, 6, 4, 5};
    const std::array<uint8_t, 6>& offsets = shifted ? kShifted : kPlain;
    IvFrameBounds b;
    for (std::size_t stat = 0; stat < 6; ++stat) {
        // Clamping precedes the narrowing: a minimum of 256 becomes 32, which no five-bit value
        // reaches, whereas a bare cast would give 0 and accept everything.
        const auto floor = static_cast<int8_t>(std::clamp<int32_t>(bounds[stat + 6], 0, 32));
        const auto ceiling = static_cast<int8_t>(std::clamp<int32_t>(bounds[stat], -1, 31));
        if (floor == 0 && ceiling == 31) continue;  // every value passes
        const auto t = static_cast<std::size_t>(b.tests++);
        b.floor[t] = floor;
        b.ceiling[t] = ceiling;
        b.offset[t] = offsets[stat];
    }
    return b;
}

uint32_t ivFramesInBoundsPortable(const uint8_t* fiveBits, int first, int count, const IvFrameBounds& bounds) {
    uint32_t mask = 0;
    for (int i = 0; i < count; ++i) {
        bool in = true;
        // With zero tests, each frame below count passes.
        for (std::size_t j = 0; j < static_cast<std::size_t>(bounds.tests); ++j) {
            const int v = fiveBits[first + i + bounds.offset[j]];
            in = in && v >= bounds.floor[j] && v <= bounds.ceiling[j];
        }
        mask |= static_cast<uint32_t>(in) << i;
    }
    return mask;
}

IvFrameScanKernel ivFrameScanFor(CpuDispatch dispatch) {
#if TARN_X86
    // Avx512 also lands here, as levels are ordered.
    if (dispatch.level >= CpuLevel::Avx2) return ivFramesInBoundsAvx2;
#else
    (void)dispatch;
#endif
    return ivFramesInBoundsPortable;
}

}  // namespace tarn
