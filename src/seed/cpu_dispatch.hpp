// The one place that decides which kernels run: the CPU's features, read
// once, reduced to a level and a separate SHA-extensions bit. Every kernel
// chooser asks activeCpu(); tests and benchmarks iterate
// availableCpuDispatches() and lower the setting with setActiveCpu().
#pragma once

#include <cstdint>
#include <span>

#include "seed/simd_target.hpp"

namespace tarn {

// Each level includes the ones below it.
enum class CpuLevel : uint8_t {
    Portable,  // plain C++ only
    Avx2,      // AVX2 with the OS saving the YMM registers
    Avx512,    // AVX-512 F, BW, DQ and VL with the OS saving the ZMM and mask registers
};

struct CpuDispatch {
    CpuLevel level = CpuLevel::Portable;
    bool sha = false;  // SHA extensions (with SSE4.1), independent of the level

    friend bool operator==(const CpuDispatch&, const CpuDispatch&) = default;
};

// What this CPU can run, detected on first use and cached.
CpuDispatch detectedCpu();

// What the choosers use: the detected dispatch, lowered by the environment
// variable TARN_CPU (read once, on first use) and by setActiveCpu().
// TARN_CPU takes a name of dispatchName(); an unknown name is ignored.
CpuDispatch activeCpu();

// Sets the dispatch for the whole process, limited to what the CPU has; for
// tests and benchmarks. Kernels already chosen by a running search stay.
void setActiveCpu(CpuDispatch dispatch);

// Every distinct dispatch this CPU can run, the portable one first and the
// detected one last.
std::span<const CpuDispatch> availableCpuDispatches();

// "portable", "portable+sha", "avx2", "avx2+sha", "avx512", "avx512+sha".
const char* dispatchName(CpuDispatch dispatch);

// Sets a dispatch for one scope and restores the previous one.
class ScopedCpuDispatch {
public:
    explicit ScopedCpuDispatch(CpuDispatch dispatch) : previous_(activeCpu()) { setActiveCpu(dispatch); }
    ~ScopedCpuDispatch() { setActiveCpu(previous_); }
    ScopedCpuDispatch(const ScopedCpuDispatch&) = delete;
    ScopedCpuDispatch& operator=(const ScopedCpuDispatch&) = delete;

private:
    CpuDispatch previous_;
};

}  // namespace tarn
