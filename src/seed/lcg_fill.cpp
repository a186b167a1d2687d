#include "seed/lcg_fill.hpp"

#include <array>

#include "seed/cpu_dispatch.hpp"
#include "seed/lcg.hpp"
#include "seed/lcg_fill_avx2.hpp"
#include "seed/lcg_fill_avx512.hpp"

namespace tarn {
namespace {

// Two chains already fill the store port (two stores per position); more
// chains only spill registers and measured slower.
constexpr std::size_t kChains = 2;
// With one store per position the multiply latency bounds two chains, so the
// upper-word fill runs four.
constexpr std::size_t kUpperChains = 4;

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
    constexpr auto& jumps = kLcgJumps<kChains + 1>;
    const uint64_t before = states[from - 1];
    std::array<uint64_t, kChains> chain;
    for (std::size_t j = 0; j < kChains; ++j) chain[j] = jumps[j + 1].apply(before);
    constexpr LcgJump stride = jumps[kChains];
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

void fillLcgUpperPlain(uint64_t start, uint32_t* upper, std::size_t count, uint32_t flip) {
    uint64_t s = start;
    for (std::size_t i = 0; i < count; ++i) {
        upper[i] = static_cast<uint32_t>(s >> 32) ^ flip;
        s = lcgStep(s);
    }
}

void fillLcgUpperInterleaved(uint64_t start, uint32_t* upper, std::size_t count, uint32_t flip) {
    constexpr auto& jumps = kLcgJumps<kUpperChains + 1>;
    std::array<uint64_t, kUpperChains> chain;
    for (std::size_t j = 0; j < kUpperChains; ++j) chain[j] = jumps[j].apply(start);
    constexpr LcgJump stride = jumps[kUpperChains];
    std::size_t i = 0;
    for (; i + kUpperChains <= count; i += kUpperChains) {
        for (std::size_t j = 0; j < kUpperChains; ++j) {
            upper[i + j] = static_cast<uint32_t>(chain[j] >> 32) ^ flip;
            chain[j] = stride.apply(chain[j]);
        }
    }
    // The chains hold positions i to i + kUpperChains - 1: the rest is theirs.
    for (std::size_t j = 0; i + j < count; ++j) upper[i + j] = static_cast<uint32_t>(chain[j] >> 32) ^ flip;
}

LcgFill lcgFillFor(CpuDispatch dispatch) {
#if TARN_X86
    if (dispatch.level >= CpuLevel::Avx512) return fillLcgAvx512;
    if (dispatch.level >= CpuLevel::Avx2) return fillLcgAvx2;
#else
    (void)dispatch;
#endif
    return fillLcgInterleaved;
}

LcgUpperFill lcgUpperFillFor(CpuDispatch dispatch) {
#if TARN_X86
    if (dispatch.level >= CpuLevel::Avx512) return fillLcgUpperAvx512;
    if (dispatch.level >= CpuLevel::Avx2) return fillLcgUpperAvx2;
#else
    (void)dispatch;
#endif
    return fillLcgUpperInterleaved;
}

}  // namespace tarn
