// What a test of the AVX-512 kernels under emulation includes first: the
// standard and test headers, the compiler's intrinsics (so that a kernel's
// own include of them does nothing), SIMDe with the intrinsic names mapped
// to its portable forms, and the AVX-512 target attribute dropped. Then the
// test defines tarn as tarn_emulated and includes the kernel sources, which
// so land in a namespace of their own beside the library's.
#pragma once

#include <gtest/gtest.h>
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>

#include "seed/simd_target.hpp"
#undef TARN_TARGET_AVX512
#define TARN_TARGET_AVX512

// SIMDe builds its 512-bit forms from the AVX2 instructions.
#define SKIP_WITHOUT_AVX2() \
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "needs AVX2"
