// Finds the positions of a range whose word is at most a limit: the trigger
// scan of the window search, with a fast form for CPUs that have AVX2 beside
// the portable one. Few positions pass, so the full tests run only on them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "seed/cpu_dispatch.hpp"

namespace tarn {

// Writes every p from first to last with words[p] <= limit to `out`, in
// ascending order, and returns how many; `out` has room for the whole range.
using WordScanKernel = std::size_t (*)(const uint32_t* words, int32_t first, int32_t last, uint32_t limit,
                                       int32_t* out);

std::size_t scanWordsAtMostPortable(const uint32_t* words, int32_t first, int32_t last, uint32_t limit, int32_t* out);
#if TARN_X86
std::size_t scanWordsAtMostAvx2(const uint32_t* words, int32_t first, int32_t last, uint32_t limit, int32_t* out);
#endif

// The fastest kernel of a dispatch.
WordScanKernel wordScanFor(CpuDispatch dispatch);
inline WordScanKernel activeWordScan() { return wordScanFor(activeCpu()); }

}  // namespace tarn
