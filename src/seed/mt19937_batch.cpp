// Preparing the MT19937 states of a batch of seeds, by the fastest means
// the CPU offers.
#include "seed/cpu_features.hpp"
#include "seed/mt19937.hpp"
#include "seed/mt19937_avx2.hpp"

namespace tarn {

void prepareMtStates(const uint64_t* initialSeeds, std::size_t count, int lastOutput, MtState* out) {
#if TARN_X86
    if (cpuFeatures().avx2) {
        prepareMtStatesAvx2(initialSeeds, count, lastOutput, out);
        return;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) out[i].prepare(static_cast<uint32_t>(initialSeeds[i] >> 32), lastOutput);
}

}  // namespace tarn
