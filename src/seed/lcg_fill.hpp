// Filling a run of linear congruential positions: states[i] is one generator
// step after states[i - 1] and upper[i] its upper 32 bits, for i = from to
// to (from >= 1, reading states[from - 1]; nothing when to < from).
#pragma once

#include <cstddef>
#include <cstdint>

#include "seed/cpu_dispatch.hpp"

namespace tarn {

// The reference: one step after another, a chain of dependent multiplies.
void fillLcgPlain(uint64_t* states, uint32_t* upper, std::size_t from, std::size_t to);

// The same values from several independent chains, chain j holding the
// positions congruent to j modulo the chain count and advancing by a jump of
// that many steps, so the multiplies of the chains overlap.
void fillLcgInterleaved(uint64_t* states, uint32_t* upper, std::size_t from, std::size_t to);

using LcgFill = void (*)(uint64_t* states, uint32_t* upper, std::size_t from, std::size_t to);

// The fastest fill of a dispatch: the interleaved one, or AVX2.
LcgFill lcgFillFor(CpuDispatch dispatch);
inline LcgFill activeLcgFill() { return lcgFillFor(activeCpu()); }

}  // namespace tarn
