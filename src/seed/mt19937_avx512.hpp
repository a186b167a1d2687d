// MT19937 preparation with AVX-512: sixteen seeds a register, four
// registers stepped together.
#pragma once

#include <cstddef>
#include <cstdint>

#include "seed/cpu_dispatch.hpp"

namespace tarn {

class MtState;

#if TARN_X86
inline constexpr std::size_t kMtAvx512Lanes = 16;
// As prepareMtStates, for any count; the CPU must have AVX-512 (F, BW, DQ, VL).
void prepareMtStatesAvx512(const uint64_t* initialSeeds, std::size_t count, int lastOutput, MtState* out);
#endif

}  // namespace tarn
