/*
 * Collects passing positions one at a time through PidRule, and picks the kernel that suits the
 * CPU level.
 */
#include "modes/pid_scan.hpp"

namespace tarn {

std::size_t scanPidsPortable(const uint32_t* words, int32_t first, int32_t last, const PidScan& scan, int32_t* out) {
    std::size_t n = 0;
    for (int32_t m = first; m <= last; ++m) {
        // The short circuit keeps words[last + 1] unread when natureTest is off.
        if (scan.natureTest && natureIndex(words[m + 1]) != scan.wantedNature) continue;
        if (scan.rule.listed(words[m])) out[n++] = m;
    }
    return n;
}

PidScanKernel pidScanFor(CpuDispatch dispatch) {
#if TARN_X86
    if (dispatch.level >= CpuLevel::Avx2) return scanPidsAvx2;
#else
    (void)dispatch;
#endif
    return scanPidsPortable;
}

}  // namespace tarn
