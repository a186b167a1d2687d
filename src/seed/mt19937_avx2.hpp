// MT19937 preparation with AVX2: eight seeds a register, several registers
// stepped together.
#pragma once

#include <cstddef>
#include <cstdint>

#include "seed/cpu_dispatch.hpp"

namespace tarn {

class MtState;

#if TARN_X86
inline constexpr std::size_t kMtAvx2Lanes = 8;
// As prepareMtStates, for any count; the CPU must have AVX2.
void prepareMtStatesAvx2(const uint64_t* initialSeeds, std::size_t count, int lastOutput, MtState* out);

// Hands the five-bit values of twisted words 0 to lastOutput of eight lanes
// to the states out[0] to out[n - 1] (n at most 8), and their extents: word k of
// lane i is rows[k * strideWords + i]. rows is 32-byte aligned and
// strideWords a multiple of 8. The AVX-512 form hands its halves over
// through it.
void storeMtOutputsAvx2(const uint32_t* rows, std::size_t strideWords, int lastOutput, MtState* out, std::size_t n);
#endif

}  // namespace tarn
