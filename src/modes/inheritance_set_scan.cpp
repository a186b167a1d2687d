/*
 * Gives the portable form of the inherited-set scan and chooses between it and the AVX2 form by
 * the level of the dispatch.
 */
#include "modes/inheritance_set_scan.hpp"

namespace tarn {

std::size_t scanInheritedSetsPortable(const InheritedSetMasks& masks, InheritedSetMasks::Frame frame,
                                      const InheritedSetMasks::Picks* picks, std::size_t count, int32_t* out) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // n never exceeds i, so even an index that is then dropped lands within the count entries
        // of out.
        out[n] = static_cast<int32_t>(i);
        n += masks.passes(frame, picks[i]) ? 1 : 0;  // written always, kept when it passes: no branch
    }
    return n;
}

InheritedSetScan inheritedSetScanFor(CpuDispatch dispatch) {
#if TARN_X86
    if (dispatch.level >= CpuLevel::Avx2) return scanInheritedSetsAvx2;
#else
    (void)dispatch;
#endif
    return scanInheritedSetsPortable;
}

}  // namespace tarn
