// The positions of a range at which the pattern search's pattern holds, all
// five tests on raw words (PatternWordBounds): a portable branch-free loop,
// and forms for CPUs that have AVX2 or AVX-512 that test eight or sixteen
// positions per step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modes/pattern_rule.hpp"
#include "seed/cpu_dispatch.hpp"
#include "seed/lcg_fill.hpp"

namespace tarn {

// Writes every p from first to last that matches to `out`, in ascending
// order, and returns how many; reads the words first to
// last + PatternRule::kReach, each upper word XOR kSignFlip (so that AVX2
// tests an unsigned range with one signed compare); `out` has room for the
// whole range.
using PatternMatchKernel = std::size_t (*)(const uint32_t* words, int32_t first, int32_t last,
                                           const PatternWordBounds& bounds, int32_t* out);

std::size_t patternMatchesPortable(const uint32_t* words, int32_t first, int32_t last,
                                   const PatternWordBounds& bounds, int32_t* out);
#if TARN_X86
std::size_t patternMatchesAvx2(const uint32_t* words, int32_t first, int32_t last, const PatternWordBounds& bounds,
                               int32_t* out);
std::size_t patternMatchesAvx512(const uint32_t* words, int32_t first, int32_t last, const PatternWordBounds& bounds,
                                 int32_t* out);
#endif

// The fastest kernel of a dispatch.
PatternMatchKernel patternMatchesFor(CpuDispatch dispatch);
inline PatternMatchKernel activePatternMatches() { return patternMatchesFor(activeCpu()); }

}  // namespace tarn
