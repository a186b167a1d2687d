/*
 * Tests one word per step on any CPU, and picks the AVX2 scan where the dispatch level allows it.
 */
#include "modes/word_scan.hpp"

namespace tarn {

std::size_t scanWordsAtMostPortable(const uint32_t* words, int32_t first, int32_t last, uint32_t limit, int32_t* out) {
    std::size_t n = 0;
    for (int32_t p = first; p <= last; ++p) {
        // n is at most p - first, so this store stays inside `out`.
        out[n] = p;
        n += words[p] <= limit ? 1 : 0;  // written always, kept when it passes: no branch
    }
    return n;
}

WordScanKernel wordScanFor(CpuDispatch dispatch) {
#if TARN_X86
    if (dispatch.level >= CpuLevel::Avx2) return scanWordsAtMostAvx2;
#else
    (void)dispatch;
#endif
    return scanWordsAtMostPortable;
}

}  // namespace tarn
