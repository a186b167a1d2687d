// The interleaved LCG fills with AVX-512: each 64-bit lane is one chain, four
// registers of eight chains each, advanced by one 64-bit low multiply
// (vpmullq) and one add per step, where AVX2 needs three multiplies and
// three shifts and adds. The upper words of two registers leave through one
// two-source permute (vpermt2d) and one store. The chains start from
// compile-time jumps (kLcgJumps), and a run that ends within a round takes
// its last positions from the chains. Only intrinsics that SIMDe also
// provides are used, so tests/emulated checks this code on any machine.
#include "seed/lcg_fill_avx512.hpp"

#if TARN_X86
#include <immintrin.h>

#include <array>
#include <cstring>

#include "seed/lcg.hpp"
#include "seed/lcg_fill.hpp"
#include "seed/lcg_fill_jumps.hpp"

namespace tarn {
namespace {

using V = __m512i;

constexpr std::size_t kRegisters = 4;
constexpr std::size_t kPerRound = 8 * kRegisters;

TARN_TARGET_AVX512 inline V splat64(uint64_t x) { return _mm512_set1_epi64(static_cast<long long>(x)); }

// A start state in every lane. In 32-bit code a 64-bit argument arrives as
// two 32-bit stack words, and one 64-bit load of them misses store
// forwarding (about 4 ns a call on a Zen 4 class core, more than a 16-word
// fill takes): there it is put together from its halves instead.
TARN_TARGET_AVX512 inline V splatStart(uint64_t x) {
#if defined(__i386__)
    const __m128i pair = _mm_insert_epi32(_mm_cvtsi32_si128(static_cast<int>(static_cast<uint32_t>(x))),
                                          static_cast<int>(static_cast<uint32_t>(x >> 32)), 1);
    return _mm512_maskz_broadcastq_epi64(0xFF, pair);  // the unmasked form trips g++ 12's undefined-register warning
#else
    return splat64(x);
#endif
}

// The upper words of the sixteen states of a and b (a first), in position
// order: the odd 32-bit lanes of both, gathered by one two-source permute.
TARN_TARGET_AVX512 inline V upperWords(V a, V b) {
    const V odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    return _mm512_permutex2var_epi32(a, odd, b);
}
// The upper words of the eight states of a alone. The lower half is taken
// by a copy: g++ 12's cast intrinsic reads an undefined register it warns of.
TARN_TARGET_AVX512 inline __m256i upperWords(V a) {
    const V both = upperWords(a, a);
    __m256i lower;
    std::memcpy(&lower, &both, sizeof lower);
    return lower;
}

// The first `count` lanes of w to out (count below 8), through the AVX2
// masked store.
TARN_TARGET_AVX512 inline void storeFirstLanes(uint32_t* out, __m256i w, std::size_t count) {
    const __m256i below =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(count)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    _mm256_maskstore_epi32(reinterpret_cast<int*>(out), below, w);
}

// The chains of positions offset + 0 to kPerRound - 1 after the state `base`.
template <std::size_t Offset>
TARN_TARGET_AVX512 inline void startChains(V (&chain)[kRegisters], uint64_t base) {
    constexpr auto& jumps = kJumpColumns<kPerRound, Offset>;
    const V s = splatStart(base);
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
        for (std::size_t r = 0; r < kRegisters; r += 2) {
            _mm512_storeu_si512(states + i + 8 * r, chain[r]);
            _mm512_storeu_si512(states + i + 8 * r + 8, chain[r + 1]);
            _mm512_storeu_si512(upper + i + 8 * r, upperWords(chain[r], chain[r + 1]));
        }
        for (std::size_t r = 0; r < kRegisters; ++r) chain[r] = _mm512_add_epi64(_mm512_mullo_epi64(chain[r], mul), add);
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

TARN_TARGET_AVX512 void fillLcgUpperAvx512(uint64_t start, uint32_t* upper, std::size_t count, uint32_t flip) {
    if (count < kPerRound / 2) {
        fillLcgUpperPlain(start, upper, count, flip);
        return;
    }
    const V flipped = _mm512_set1_epi32(static_cast<int>(flip));
    V chain[kRegisters];
    startChains<0>(chain, start);
    constexpr LcgJump stride = kLcgJumps<kPerRound + 1>[kPerRound];
    const V mul = splat64(stride.mul), add = splat64(stride.add);
    std::size_t i = 0;
    for (; i + kPerRound <= count; i += kPerRound) {
        for (std::size_t r = 0; r < kRegisters; r += 2)
            _mm512_storeu_si512(upper + i + 8 * r, _mm512_xor_si512(upperWords(chain[r], chain[r + 1]), flipped));
        for (std::size_t r = 0; r < kRegisters; ++r) chain[r] = _mm512_add_epi64(_mm512_mullo_epi64(chain[r], mul), add);
    }
    // The chains hold positions i to i + kPerRound - 1: the rest is theirs,
    // the last register stored under a lane mask.
    for (std::size_t r = 0; r < kRegisters && i < count; ++r, i += 8) {
        const __m256i words = _mm256_xor_si256(upperWords(chain[r]), _mm256_set1_epi32(static_cast<int>(flip)));
        if (count - i >= 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(upper + i), words);
        else
            storeFirstLanes(upper + i, words, count - i);
    }
}

}  // namespace tarn
#endif
