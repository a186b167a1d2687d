// MT19937 preparation in plain C++ with several seeds' chains side by side:
// the batch preparation of the portable level.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn {

class MtState;

// As prepareMtStates, for any count, on any CPU.
void prepareMtStatesInterleaved(const uint64_t* initialSeeds, std::size_t count, int lastOutput, MtState* out);

}  // namespace tarn
