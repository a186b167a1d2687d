// The interleaved LCG fills with AVX-512: each 64-bit lane is one chain, four
// registers of eight chains each, advanced by one 64-bit low multiply
// (vpmullq) and one add per step, where AVX2 needs three multiplies and
// three shifts and adds. The upper words of a register leave through one
// narrowing move (vpmovqd) after the shift. The chains start from
// compile-time jumps (kLcgJumps), and a run that ends within a round takes
// its last positions from the chains.
#include "seed/lcg_fill_avx512.hpp"

#if TARN_X86
#include <immintrin.h>

#include <array>

#include "seed/lcg.hpp"
#include "seed/lcg_fill.hpp"
#include "seed/lcg_fill_jumps.hpp"

namespace tarn {
namespace {

using V = __m512i;

constexpr std::size_t kRegisters = 4;
constexpr std::size_t kPerRound = 8 * kRegisters;

TARN_TARGET_AVX512 inline V splat64(uint64_t x) { return _mm512_set1_epi64(static_cast<long long>(x)); }

// The all-lanes masked forms: the plain intrinsics start from an undefined
// register that g++ 12 warns about.
TARN_TARGET_AVX512 inline __m256i upperWords(V s) {
    constexpr __mmask8 kAll = 0xFF;
    return _mm512_maskz_cvtepi64_epi32(kAll, _mm512_maskz_srli_epi64(kAll, s, 32));
}

// The chains of positions offset + 0 to kPerRound - 1 after the state `base`.
template <std::size_t Offset>
TARN_TARGET_AVX512 inline void startChains(V (&chain)[kRegisters], uint64_t base) {
    constexpr auto& jumps = kJumpColumns<kPerRound, Offset>;
    const V s = splat64(base);
    for (std::size_t r = 0; r < kRegisters; ++r)
        chain[r] = _mm512_add_epi64(_mm512_mullo_epi64(s, _mm512_load_si512(jumps.mul.data() + 8 * r)),
                                    _mm512_load_si512(jumps.add.data() + 8 * r));
}

}  // namespace

TARN_TARGET_AVX512 void fillLcgAvx512(uint64_t* states, uint32_t* upper, std::size_t from, std::size_t to) {
    if (to < from || to - from + 1 < kPerRound / 2) {
        fillLcgPlain(states, upper, from, to);
        return;
    }
    V chain[kRegisters];
    startChains<1>(chain, states[from - 1]);
    constexpr LcgJump stride = kLcgJumps<kPerRound + 1>[kPerRound];
    const V mul = splat64(stride.mul), add = splat64(stride.add);
    std::size_t i = from;
    for (; i + kPerRound - 1 <= to; i += kPerRound) {
        for (std::size_t r = 0; r < kRegisters; ++r) {
            _mm512_storeu_si512(states + i + 8 * r, chain[r]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(upper + i + 8 * r), upperWords(chain[r]));
            chain[r] = _mm512_add_epi64(_mm512_mullo_epi64(chain[r], mul), add);
        }
    }
    if (i > to) return;
    // The chains hold positions i to i + kPerRound - 1: the rest is theirs.
    alignas(64) std::array<uint64_t, kPerRound> rest;
    for (std::size_t r = 0; r < kRegisters; ++r) _mm512_store_si512(rest.data() + 8 * r, chain[r]);
    for (std::size_t j = 0; i + j <= to; ++j) {
        states[i + j] = rest[j];
        upper[i + j] = static_cast<uint32_t>(rest[j] >> 32);
    }
}

TARN_TARGET_AVX512 void fillLcgUpperAvx512(uint64_t start, uint32_t* upper, std::size_t count) {
    if (count < kPerRound / 2) {
        fillLcgUpperPlain(start, upper, count);
        return;
    }
    V chain[kRegisters];
    startChains<0>(chain, start);
    constexpr LcgJump stride = kLcgJumps<kPerRound + 1>[kPerRound];
    const V mul = splat64(stride.mul), add = splat64(stride.add);
    std::size_t i = 0;
    for (; i + kPerRound <= count; i += kPerRound) {
        for (std::size_t r = 0; r < kRegisters; ++r) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(upper + i + 8 * r), upperWords(chain[r]));
            chain[r] = _mm512_add_epi64(_mm512_mullo_epi64(chain[r], mul), add);
        }
    }
    // The chains hold positions i to i + kPerRound - 1: the rest is theirs,
    // the last register stored under a lane mask.
    for (std::size_t r = 0; r < kRegisters && i < count; ++r, i += 8) {
        const auto lanes = static_cast<__mmask8>(count - i >= 8 ? 0xFF : (1u << (count - i)) - 1);
        _mm256_mask_storeu_epi32(upper + i, lanes, upperWords(chain[r]));
    }
}

}  // namespace tarn
#endif
