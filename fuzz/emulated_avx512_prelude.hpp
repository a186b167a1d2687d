// Included first in each AVX-512 kernel file of the TARN_EMULATED_AVX512
// build: the compiler's intrinsics (so that the kernel's own include of them
// does nothing), then SIMDe with the intrinsic names mapped to its portable
// forms, and the AVX-512 target attribute dropped, as in tests/emulated/.
#pragma once

#include <immintrin.h>

#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>

#include "seed/simd_target.hpp"
#undef TARN_TARGET_AVX512
#define TARN_TARGET_AVX512
