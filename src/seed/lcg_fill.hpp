// Filling a run of linear congruential positions: states[i] is one generator
// step after states[i - 1] and upper[i] its upper 32 bits, for i = from to
// to (from >= 1, reading states[from - 1]; nothing when to < from).
//
// The upper-word fill makes the words alone, for modes that read no states:
// upper[i] = the upper 32 bits of the state i steps after `start`, XOR
// `flip`, for i = 0 to count - 1. Half the stores, and vector forms that
// never build a 64-bit state they do not keep. A flip of kSignFlip lets
// AVX2 kernels test unsigned ranges with one signed compare.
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

// The fastest fill of a dispatch: the interleaved one, AVX2 or AVX-512.
LcgFill lcgFillFor(CpuDispatch dispatch);
inline LcgFill activeLcgFill() { return lcgFillFor(activeCpu()); }

inline constexpr uint32_t kSignFlip = 0x80000000u;

// Upper words only: the reference, and interleaved chains.
void fillLcgUpperPlain(uint64_t start, uint32_t* upper, std::size_t count, uint32_t flip = 0);
void fillLcgUpperInterleaved(uint64_t start, uint32_t* upper, std::size_t count, uint32_t flip = 0);

using LcgUpperFill = void (*)(uint64_t start, uint32_t* upper, std::size_t count, uint32_t flip);

LcgUpperFill lcgUpperFillFor(CpuDispatch dispatch);
inline LcgUpperFill activeLcgUpperFill() { return lcgUpperFillFor(activeCpu()); }

}  // namespace tarn
