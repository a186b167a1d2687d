// The LCG fill of lcg_fill.hpp with AVX2, for CPUs that have it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "seed/cpu_dispatch.hpp"

namespace tarn {

#if TARN_X86
void fillLcgAvx2(uint64_t* states, uint32_t* upper, std::size_t from, std::size_t to);
#endif

}  // namespace tarn
