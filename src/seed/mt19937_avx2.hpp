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
#endif

}  // namespace tarn
