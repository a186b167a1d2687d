// Finds the positions of a range whose personality value passes the rare
// test (and whose next word gives the wanted nature, when asked): the listing
// of the personality-listing search. The portable kernel is the plain rule;
// the AVX2 one forms and tests eight values per step, branch-free.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modes/pid_rule.hpp"
#include "seed/cpu_dispatch.hpp"

namespace tarn {

struct PidScan {
    PidRule rule;  // forms values (rules 1 to 3 only)
    bool natureTest;
    int32_t wantedNature;  // 0 to 24 can pass; any other index none
};

// Writes every m from first to last (first >= 0) that passes to `out`, in
// ascending order, and returns how many; `out` has room for the whole range.
// words holds positions first to last, and last + 1 when the nature is tested.
using PidScanKernel = std::size_t (*)(const uint32_t* words, int32_t first, int32_t last, const PidScan& scan,
                                      int32_t* out);

std::size_t scanPidsPortable(const uint32_t* words, int32_t first, int32_t last, const PidScan& scan, int32_t* out);
#if TARN_X86
std::size_t scanPidsAvx2(const uint32_t* words, int32_t first, int32_t last, const PidScan& scan, int32_t* out);
#endif

PidScanKernel pidScanFor(CpuDispatch dispatch);
inline PidScanKernel activePidScan() { return pidScanFor(activeCpu()); }

}  // namespace tarn
