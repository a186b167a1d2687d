#include "seed/cpu_dispatch.hpp"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#if TARN_X86
#include <cpuid.h>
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

CpuDispatch detect() {
    CpuDispatch d;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return d;
    const bool sse41 = (ecx & (1u << 19)) != 0;
    const bool osxsave = (ecx & (1u << 27)) != 0;
    const bool avx = (ecx & (1u << 28)) != 0;
    const uint64_t xcr0 = osxsave ? extendedControlRegister0() : 0;
    // The OS must save XMM and YMM state (bits 1, 2), and for AVX-512 also
    // the mask and both halves of the ZMM registers (bits 5 to 7).
    const bool ymmSaved = (xcr0 & 0x6) == 0x6;
    const bool zmmSaved = (xcr0 & 0xE6) == 0xE6;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return d;
    const bool avx2 = avx && ymmSaved && (ebx & (1u << 5)) != 0;
    const unsigned avx512Bits = (1u << 16) | (1u << 17) | (1u << 30) | (1u << 31);  // F, DQ, BW, VL
#if TARN_EMULATED_AVX512
    // The build with the AVX-512 kernels in SIMDe's AVX2 forms: they run on
    // any AVX2 CPU.
    (void)zmmSaved, (void)avx512Bits;
    const bool avx512 = avx2;
#else
    const bool avx512 = avx2 && zmmSaved && (ebx & avx512Bits) == avx512Bits;
#endif
    d.level = avx512 ? CpuLevel::Avx512 : avx2 ? CpuLevel::Avx2 : CpuLevel::Portable;
    d.sha = sse41 && (ebx & (1u << 29)) != 0;
    return d;
}
#else
CpuDispatch detect() { return {}; }
#endif

CpuDispatch limitTo(CpuDispatch wanted, CpuDispatch have) {
    if (wanted.level > have.level) wanted.level = have.level;
    wanted.sha = wanted.sha && have.sha;
    return wanted;
}

const std::vector<CpuDispatch>& dispatches() {
    static const std::vector<CpuDispatch> list = [] {
        const CpuDispatch have = detectedCpu();
        std::vector<CpuDispatch> all;
        for (const CpuLevel level : {CpuLevel::Portable, CpuLevel::Avx2, CpuLevel::Avx512}) {
            if (level > have.level) break;
            all.push_back({level, false});
            if (have.sha) all.push_back({level, true});
        }
        return all;
    }();
    return list;
}

bool parseDispatch(const char* name, CpuDispatch& out) {
    for (const CpuLevel level : {CpuLevel::Portable, CpuLevel::Avx2, CpuLevel::Avx512}) {
        for (const bool sha : {false, true}) {
            if (std::strcmp(name, dispatchName({level, sha})) == 0) {
                out = {level, sha};
                return true;
            }
        }
    }
    return false;
}

// Level in the low byte, SHA bit above it: one atomic word, so a setting is
// never seen half made.
uint32_t pack(CpuDispatch d) { return static_cast<uint32_t>(d.level) | (d.sha ? 0x100u : 0u); }
CpuDispatch unpack(uint32_t v) { return {static_cast<CpuLevel>(v & 0xFF), (v & 0x100u) != 0}; }

std::atomic<uint32_t>& activeWord() {
    static std::atomic<uint32_t> word = [] {
        CpuDispatch d = detectedCpu();
        CpuDispatch wanted;
        if (const char* setting = std::getenv("TARN_CPU"); setting != nullptr && parseDispatch(setting, wanted))
            d = limitTo(wanted, d);
        return pack(d);
    }();
    return word;
}

}  // namespace

CpuDispatch detectedCpu() {
    static const CpuDispatch detected = detect();
    return detected;
}

CpuDispatch activeCpu() { return unpack(activeWord().load(std::memory_order_acquire)); }

void setActiveCpu(CpuDispatch dispatch) {
    activeWord().store(pack(limitTo(dispatch, detectedCpu())), std::memory_order_release);
}

std::span<const CpuDispatch> availableCpuDispatches() { return dispatches(); }

const char* dispatchName(CpuDispatch d) {
    static constexpr std::array<const char*, 6> names{"portable", "portable+sha", "avx2",
                                                      "avx2+sha", "avx512",       "avx512+sha"};
    return names[static_cast<std::size_t>(d.level) * 2 + (d.sha ? 1 : 0)];
}

}  // namespace tarn
