// The inherited-set test of one frame against the picks of many positions
// (inheritance_set_masks.hpp), as a kernel: a portable loop and an AVX2 form
// that tests eight positions' picks per register, the type and power tables
// looked up with variable shifts of their two 32-bit halves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modes/inheritance_set_masks.hpp"
#include "seed/cpu_dispatch.hpp"

namespace tarn {

// Writes to `out`, in ascending order, every i below count for which
// masks.passes(frame, picks[i]) holds, and returns how many. `out` has room
// for count entries.
using InheritedSetScan = std::size_t (*)(const InheritedSetMasks& masks, InheritedSetMasks::Frame frame,
                                         const InheritedSetMasks::Picks* picks, std::size_t count, int32_t* out);

std::size_t scanInheritedSetsPortable(const InheritedSetMasks& masks, InheritedSetMasks::Frame frame,
                                      const InheritedSetMasks::Picks* picks, std::size_t count, int32_t* out);
#if TARN_X86
std::size_t scanInheritedSetsAvx2(const InheritedSetMasks& masks, InheritedSetMasks::Frame frame,
                                  const InheritedSetMasks::Picks* picks, std::size_t count, int32_t* out);
#endif

// The fastest kernel of a dispatch.
InheritedSetScan inheritedSetScanFor(CpuDispatch dispatch);
inline InheritedSetScan activeInheritedSetScan() { return inheritedSetScanFor(activeCpu()); }

}  // namespace tarn
