// Preparing the MT19937 states of a batch of seeds, by the fastest means
// the dispatch offers.
#include "seed/mt19937.hpp"
#include "seed/mt19937_avx2.hpp"
#include "seed/mt19937_avx512.hpp"
#include "seed/mt19937_interleaved.hpp"

namespace tarn {
MtBatchPrepare mtBatchPrepareFor(CpuDispatch dispatch) {
#if TARN_X86
    // In 32-bit code too: with eight vector registers its chains spill, yet
    // the chain probe of tarn-workloads --limits ran it at 23 ns a seed
    // against 44 for the AVX2 form's (one run under Wine).
    if (dispatch.level >= CpuLevel::Avx512) return prepareMtStatesAvx512;
    if (dispatch.level >= CpuLevel::Avx2) return prepareMtStatesAvx2;
#else
    (void)dispatch;
#endif
    return prepareMtStatesInterleaved;
}

void prepareMtStates(const uint64_t* initialSeeds, std::size_t count, int lastOutput, MtState* out) {
    mtBatchPrepareFor(activeCpu())(initialSeeds, count, lastOutput, out);
}

}  // namespace tarn
