#include "seed/cpu_features.hpp"

#if TARN_X86
#include <cpuid.h>

#include <cstdint>
#endif

namespace tarn {
namespace {

#if TARN_X86
// XCR0 through xgetbv; only called when CPUID reports OSXSAVE.
uint64_t extendedControlRegister0() {
    uint32_t eax = 0, edx = 0;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return static_cast<uint64_t>(edx) << 32 | eax;
}

CpuFeatures detect() {
    CpuFeatures f;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return f;
    const bool sse41 = (ecx & (1u << 19)) != 0;
    const bool osxsave = (ecx & (1u << 27)) != 0;
    const bool avx = (ecx & (1u << 28)) != 0;
    // The OS must save XMM (bit 1) and YMM (bit 2) state across switches.
    const bool ymmSaved = osxsave && (extendedControlRegister0() & 0x6) == 0x6;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return f;
    f.avx2 = avx && ymmSaved && (ebx & (1u << 5)) != 0;
    f.shaNi = sse41 && (ebx & (1u << 29)) != 0;
    return f;
}
#else
CpuFeatures detect() { return {}; }
#endif

}  // namespace

const CpuFeatures& cpuFeatures() {
    static const CpuFeatures features = detect();
    return features;
}

}  // namespace tarn
