// Finds the IV frames whose six values lie within the bounds, up to 32
// frames per call, from the five-bit values of a seed's MT19937 outputs. Most
// frames fail the bounds, so the hidden power is worked out only for the
// frames the mask names. A portable kernel and, with AVX2, one that tests
// 32 frames per compare of each stat.
#pragma once

#include <array>
#include <cstdint>

#include "seed/cpu_dispatch.hpp"
#include "seed/iv.hpp"

namespace tarn {

inline constexpr int kIvFrameScanWidth = 32;

// The bounds as byte thresholds: test j takes the five-bit value of output
// d + offset[j] for frame d, and passes when it is at least floor[j] and at
// most ceiling[j]. Values are 0 to 31, so clamping the bounds to -1 .. 32
// changes nothing that passes. Stats whose bounds accept every value 0 to 31
// are left out: only the first `tests` entries are used.
struct IvFrameBounds {
    int tests = 0;
    std::array<int8_t, 6> floor{};    // the minimum, clamped to 0 .. 32
    std::array<int8_t, 6> ceiling{};  // the maximum, clamped to -1 .. 31
    std::array<uint8_t, 6> offset{};
};

IvFrameBounds ivFrameBounds(const IvBounds& bounds, bool shifted);

// Bit i set when frame first + i passes the bounds, for i below count
// (0 to 32). fiveBits holds the values of outputs 0 to at least
// first + count - 1 + 6, and 32 readable bytes past each frame's outputs
// (MtState::fiveBitValues() does).
using IvFrameScanKernel = uint32_t (*)(const uint8_t* fiveBits, int first, int count, const IvFrameBounds& bounds);

uint32_t ivFramesInBoundsPortable(const uint8_t* fiveBits, int first, int count, const IvFrameBounds& bounds);
#if TARN_X86
uint32_t ivFramesInBoundsAvx2(const uint8_t* fiveBits, int first, int count, const IvFrameBounds& bounds);
#endif

IvFrameScanKernel ivFrameScanFor(CpuDispatch dispatch);
inline IvFrameScanKernel activeIvFrameScan() { return ivFrameScanFor(activeCpu()); }

}  // namespace tarn
