/*
 * Runs the scalar draw test over a range of positions, and picks it or the AVX2 kernel by CPU
 * level.
 */
#include "modes/shuffle_matches.hpp"

#include "seed/cpu_dispatch.hpp"

namespace tarn {
namespace {

struct WordPointer {
    const uint32_t* words;
    uint32_t u(int64_t i) const { return words[i]; }
};

}  // namespace

void shuffleMatchesPortable(const uint32_t* words, int32_t first, int32_t last, const WantedNumbers& wanted,
                            uint8_t* flags) {
    ShuffleDraw draw;
    const WordPointer w{words};
    // Words are indexed by position, flags from first: with first 10, position 12 reads words 12
    // to 17 and sets flags[2].
    for (int32_t p = first; p <= last; ++p) flags[p - first] = wanted.matches(draw.drawFastAt(w, p)) ? 1 : 0;
}

ShuffleMatchKernel shuffleMatchesFor(CpuDispatch dispatch) {
#if TARN_X86
    // Levels above Avx2 take this kernel too.
    if (dispatch.level >= CpuLevel::Avx2) return shuffleMatchesAvx2;
#else
    (void)dispatch;
#endif
    return shuffleMatchesPortable;
}

}  // namespace tarn
