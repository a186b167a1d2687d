// Which positions of a range hold every wanted number in their draw: the
// per-position work of the shuffle-match search, with a fast form for CPUs
// that have AVX2 beside the portable one.
#pragma once

#include <cstdint>

#include "modes/shuffle_draw.hpp"
#include "seed/cpu_dispatch.hpp"

namespace tarn {

// flags[p - first] = 1 when the draw at position p (words p to p + 5 of
// `words`) holds every wanted number, else 0, for p = first to last.
using ShuffleMatchKernel = void (*)(const uint32_t* words, int32_t first, int32_t last, const WantedNumbers& wanted,
                                    uint8_t* flags);

void shuffleMatchesPortable(const uint32_t* words, int32_t first, int32_t last, const WantedNumbers& wanted,
                            uint8_t* flags);
#if TARN_X86
void shuffleMatchesAvx2(const uint32_t* words, int32_t first, int32_t last, const WantedNumbers& wanted,
                        uint8_t* flags);
#endif

// The fastest kernel of a dispatch.
ShuffleMatchKernel shuffleMatchesFor(CpuDispatch dispatch);
inline ShuffleMatchKernel activeShuffleMatches() { return shuffleMatchesFor(activeCpu()); }

}  // namespace tarn
