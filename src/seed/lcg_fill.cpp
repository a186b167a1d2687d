#include "seed/lcg_fill.hpp"

#include <array>

#include "seed/cpu_dispatch.hpp"
#include "seed/lcg.hpp"
#include "seed/lcg_fill_avx2.hpp"

namespace tarn {
namespace {

// Two chains already fill the store port (two stores per position); more
// chains only spill registers and measured slower.
constexpr std::size_t kChains = 2;

// kJumps[j] advances by j + 1 steps; the last one is the per-round stride.
constexpr std::array<LcgJump, kChains> makeJumps() {
    std::array<LcgJump, kChains> jumps{};
    for (std::size_t j = 0; j < kChains; ++j) jumps[j] = LcgJump::steps(j + 1);
    return jumps;
}
constexpr std::array<LcgJump, kChains> kJumps = makeJumps();

}  // namespace

void fillLcgPlain(uint64_t* states, uint32_t* upper, std::size_t from, std::size_t to) {
    uint64_t s = states[from - 1];
    for (std::size_t i = from; i <= to; ++i) {
        s = lcgStep(s);
        states[i] = s;
        upper[i] = static_cast<uint32_t>(s >> 32);
    }
}

void fillLcgInterleaved(uint64_t* states, uint32_t* upper, std::size_t from, std::size_t to) {
    if (to < from || to - from + 1 < 2 * kChains) {
        fillLcgPlain(states, upper, from, to);
        return;
    }
    const uint64_t before = states[from - 1];
    std::array<uint64_t, kChains> chain;
    for (std::size_t j = 0; j < kChains; ++j) chain[j] = kJumps[j].apply(before);
    const LcgJump stride = kJumps[kChains - 1];
    std::size_t i = from;
    for (; i + kChains - 1 <= to; i += kChains) {
        for (std::size_t j = 0; j < kChains; ++j) {
            states[i + j] = chain[j];
            upper[i + j] = static_cast<uint32_t>(chain[j] >> 32);
            chain[j] = stride.apply(chain[j]);
        }
    }
    fillLcgPlain(states, upper, i, to);
}

LcgFill lcgFillFor(CpuDispatch dispatch) {
#if TARN_X86
    if (dispatch.level >= CpuLevel::Avx2) return fillLcgAvx2;
#else
    (void)dispatch;
#endif
    return fillLcgInterleaved;
}

}  // namespace tarn
