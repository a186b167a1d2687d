// The instruction-set extensions of the CPU that runs the library, read once.
#pragma once

namespace tarn {

// True only for x86 targets; elsewhere every feature is absent.
#if defined(__x86_64__) || defined(__i386__)
#define TARN_X86 1
#else
#define TARN_X86 0
#endif

struct CpuFeatures {
    bool avx2 = false;   // also requires the OS to save the YMM registers
    bool shaNi = false;  // SHA-1 and SHA-256 instructions with SSE4.1
};

// Detected on the first call and cached for the life of the process.
const CpuFeatures& cpuFeatures();

}  // namespace tarn
