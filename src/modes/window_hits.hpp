// The positions of a range at which the window search's four windows hold,
// all four tests on raw words (WindowWordBounds): a portable branch-free
// loop, and forms for CPUs that have AVX2 or AVX-512 that test eight or
// sixteen positions per step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modes/window_rule.hpp"
#include "seed/cpu_dispatch.hpp"
#include "seed/lcg_fill.hpp"

namespace tarn {

// Writes every p from first to last that hits to `out`, in ascending order,
// and returns how many; reads the words first to last + WindowRule::kReach,
// each upper word XOR kSignFlip (so that AVX2 tests an unsigned range with
// one signed compare); `out` has room for the whole range.
using WindowHitKernel = std::size_t (*)(const uint32_t* words, int32_t first, int32_t last,
                                        const WindowWordBounds& bounds, int32_t* out);

std::size_t windowHitsPortable(const uint32_t* words, int32_t first, int32_t last, const WindowWordBounds& bounds,
                               int32_t* out);
#if TARN_X86
std::size_t windowHitsAvx2(const uint32_t* words, int32_t first, int32_t last, const WindowWordBounds& bounds,
                           int32_t* out);
std::size_t windowHitsAvx512(const uint32_t* words, int32_t first, int32_t last, const WindowWordBounds& bounds,
                             int32_t* out);
#endif

// The fastest kernel of a dispatch.
WindowHitKernel windowHitsFor(CpuDispatch dispatch);
inline WindowHitKernel activeWindowHits() { return windowHitsFor(activeCpu()); }

}  // namespace tarn
