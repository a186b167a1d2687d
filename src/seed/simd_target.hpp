// The target attributes of the fast kernels, in one place. Each kernel
// function is compiled for its own instruction set only, so the library
// still loads on a CPU without it; the dispatcher decides whether it runs.
#pragma once

// True only for x86 targets; elsewhere only the portable kernels exist.
#if defined(__x86_64__) || defined(__i386__)
#define TARN_X86 1
#else
#define TARN_X86 0
#endif

#if TARN_X86
#define TARN_TARGET_AVX2 __attribute__((target("avx2")))
#define TARN_TARGET_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512dq,avx512vl")))
#define TARN_TARGET_SHA __attribute__((target("sha,sse4.1")))
#endif
