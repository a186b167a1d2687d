// The interleaved LCG fills with AVX2.
//
// States and words: each 64-bit lane is one chain, several registers of four
// chains each. AVX2 has no 64-bit multiply, so the low half of the product
// is built from three 32 x 32 -> 64-bit multiplies. The upper words of two
// registers leave through one shuffle and one store.
//
// Words only: the chains are split into a register of low halves and one of
// high halves, eight chains per register. The high half of a step is
// hi * mulLo + lo * mulHi + the carry out of lo * mulLo + addLo, all modulo
// 2^32, so a step is two 32 x 32 -> 64-bit multiplies (even and odd lanes)
// and two low multiplies, and the register of high halves is the eight
// upper words, stored as it is.
//
// The chains start from compile-time jumps (kLcgJumps), and a run that ends
// within a round takes its last words from the chains, not from a scalar loop.
// The word fill starts its chains in split form from jumps split at compile
// time (kSplitJumps): the same arithmetic as a step, with no 64-bit
// products and no shuffles of halves, which a short run (about a hundred
// words) pays for visibly.
#include "seed/lcg_fill_avx2.hpp"

#if TARN_X86
#include <immintrin.h>

#include <array>

#include "seed/lcg.hpp"
#include "seed/lcg_fill.hpp"
#include "seed/lcg_fill_jumps.hpp"

namespace tarn {
namespace {

using V = __m256i;

constexpr std::size_t kRegisters = 4;
constexpr std::size_t kPerRound = 4 * kRegisters;  // positions per loop round

// s * mul + add modulo 2^64 in every lane; mulHigh holds mul >> 32 in the
// low half of every lane.
TARN_TARGET_AVX2 inline V affine(V s, V mul, V mulHigh, V add) {
    const V low = _mm256_mul_epu32(s, mul);
    const V cross = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(s, 32), mul), _mm256_mul_epu32(s, mulHigh));
    return _mm256_add_epi64(_mm256_add_epi64(low, _mm256_slli_epi64(cross, 32)), add);
}

TARN_TARGET_AVX2 inline V splat64(uint64_t x) { return _mm256_set1_epi64x(static_cast<long long>(x)); }
TARN_TARGET_AVX2 inline V splat32(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }

// The upper words of the eight states in a and b, in position order.
TARN_TARGET_AVX2 inline V upperWords(V a, V b) {
    const __m256 odd = _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0xDD);
    return _mm256_permute4x64_epi64(_mm256_castps_si256(odd), 0xD8);
}

// The states of jumps i to i + 3 of `jumps` applied to `base`.
template <std::size_t N>
TARN_TARGET_AVX2 inline V jumpedStates(V base, const JumpColumns<N>& jumps, std::size_t i) {
    const V mul = _mm256_load_si256(reinterpret_cast<const V*>(jumps.mul.data() + i));
    const V add = _mm256_load_si256(reinterpret_cast<const V*>(jumps.add.data() + i));
    return affine(base, mul, _mm256_srli_epi64(mul, 32), add);
}

// Eight chains as their low and high halves.
struct Halves {
    V lo, hi;
};

// The per-step constants of the split form.
struct SplitStride {
    V mulLo;   // mul's low half in every 32-bit lane
    V mulHi;   // mul's high half in every 32-bit lane
    V addLo;   // add's low half, zero-extended in every 64-bit lane
    V addHi;   // add's high half in every 32-bit lane
};

TARN_TARGET_AVX2 inline Halves step(Halves s, const SplitStride& k) {
    const V even = _mm256_add_epi64(_mm256_mul_epu32(s.lo, k.mulLo), k.addLo);
    const V odd = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(s.lo, 32), k.mulLo), k.addLo);
    const V lo = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
    const V carry = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
    const V cross = _mm256_add_epi32(_mm256_mullo_epi32(s.hi, k.mulLo), _mm256_mullo_epi32(s.lo, k.mulHi));
    return {lo, _mm256_add_epi32(cross, _mm256_add_epi32(carry, k.addHi))};
}

constexpr std::size_t kUpperRegisters = 4;
constexpr std::size_t kUpperPerRound = 8 * kUpperRegisters;

// The jumps 0 to kUpperPerRound - 1 split into 32-bit halves, eight to a
// register: the multipliers' low and high halves, the addends' high halves,
// and their low halves widened for the even and the odd lanes.
struct SplitJumps {
    alignas(32) std::array<uint32_t, kUpperPerRound> mulLo{}, mulHi{}, addHi{};
    alignas(32) std::array<uint64_t, kUpperPerRound / 2> mulLoOdd{}, addLoEven{}, addLoOdd{};
};

inline constexpr SplitJumps kSplitJumps = [] {
    SplitJumps j;
    constexpr auto& jumps = kLcgJumps<kUpperPerRound>;
    for (std::size_t i = 0; i < kUpperPerRound; ++i) {
        j.mulLo[i] = static_cast<uint32_t>(jumps[i].mul);
        j.mulHi[i] = static_cast<uint32_t>(jumps[i].mul >> 32);
        j.addHi[i] = static_cast<uint32_t>(jumps[i].add >> 32);
        const uint64_t addLo = static_cast<uint32_t>(jumps[i].add);
        if (i % 2 == 0) {
            j.addLoEven[i / 2] = addLo;
        } else {
            j.mulLoOdd[i / 2] = static_cast<uint32_t>(jumps[i].mul);
            j.addLoOdd[i / 2] = addLo;
        }
    }
    return j;
}();

TARN_TARGET_AVX2 inline V loadAligned(const void* p) { return _mm256_load_si256(static_cast<const V*>(p)); }

// Register r of the chains (jumps 8r to 8r + 7 of `start`) in split form,
// straight from the halves of the start and of the jumps: the low halves of
// the states and the carries from the even and odd 32 x 32 -> 64-bit
// products, the high halves as in step().
TARN_TARGET_AVX2 inline Halves splitChains(uint64_t start, std::size_t r) {
    const SplitJumps& j = kSplitJumps;
    const V lo = splat32(static_cast<uint32_t>(start)), hi = splat32(static_cast<uint32_t>(start >> 32));
    const V mulLo = loadAligned(j.mulLo.data() + 8 * r);
    const V even = _mm256_add_epi64(_mm256_mul_epu32(lo, mulLo), loadAligned(j.addLoEven.data() + 4 * r));
    const V odd = _mm256_add_epi64(_mm256_mul_epu32(lo, loadAligned(j.mulLoOdd.data() + 4 * r)),
                                   loadAligned(j.addLoOdd.data() + 4 * r));
    const V low = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
    const V carry = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
    const V cross = _mm256_add_epi32(_mm256_mullo_epi32(hi, mulLo),
                                     _mm256_mullo_epi32(lo, loadAligned(j.mulHi.data() + 8 * r)));
    return {low, _mm256_add_epi32(cross, _mm256_add_epi32(carry, loadAligned(j.addHi.data() + 8 * r)))};
}

}  // namespace

TARN_TARGET_AVX2 void fillLcgAvx2(uint64_t* states, uint32_t* upper, std::size_t from, std::size_t to) {
    if (to < from || to - from + 1 < 2 * kPerRound) {
        fillLcgPlain(states, upper, from, to);
        return;
    }
    constexpr auto& jumps = kJumpColumns<kPerRound, 1>;  // position from is one step on
    const V before = splat64(states[from - 1]);
    V chain[kRegisters];
    for (std::size_t r = 0; r < kRegisters; ++r) chain[r] = jumpedStates(before, jumps, 4 * r);
    constexpr LcgJump stride = kLcgJumps<kPerRound + 1>[kPerRound];
    const V mul = splat64(stride.mul), mulHigh = splat64(stride.mul >> 32), add = splat64(stride.add);
    std::size_t i = from;
    for (; i + kPerRound - 1 <= to; i += kPerRound) {
        for (std::size_t r = 0; r < kRegisters; ++r) {
            _mm256_storeu_si256(reinterpret_cast<V*>(states + i + 4 * r), chain[r]);
        }
        for (std::size_t r = 0; r < kRegisters; r += 2) {
            _mm256_storeu_si256(reinterpret_cast<V*>(upper + i + 4 * r), upperWords(chain[r], chain[r + 1]));
        }
        for (std::size_t r = 0; r < kRegisters; ++r) chain[r] = affine(chain[r], mul, mulHigh, add);
    }
    if (i > to) return;
    // The chains hold positions i to i + kPerRound - 1: the rest is theirs.
    alignas(32) std::array<uint64_t, kPerRound> rest;
    for (std::size_t r = 0; r < kRegisters; ++r) _mm256_store_si256(reinterpret_cast<V*>(rest.data() + 4 * r), chain[r]);
    for (std::size_t j = 0; i + j <= to; ++j) {
        states[i + j] = rest[j];
        upper[i + j] = static_cast<uint32_t>(rest[j] >> 32);
    }
}

TARN_TARGET_AVX2 void fillLcgUpperAvx2(uint64_t start, uint32_t* upper, std::size_t count, uint32_t flip) {
    if (count < kUpperPerRound / 2) {
        fillLcgUpperPlain(start, upper, count, flip);
        return;
    }
    const V flipped = splat32(flip);
    Halves chain[kUpperRegisters];
    for (std::size_t r = 0; r < kUpperRegisters; ++r) chain[r] = splitChains(start, r);
    constexpr LcgJump stride = kLcgJumps<kUpperPerRound + 1>[kUpperPerRound];
    const SplitStride k{splat32(static_cast<uint32_t>(stride.mul)), splat32(static_cast<uint32_t>(stride.mul >> 32)),
                        splat64(static_cast<uint32_t>(stride.add)), splat32(static_cast<uint32_t>(stride.add >> 32))};
    std::size_t i = 0;
    for (; i + kUpperPerRound <= count; i += kUpperPerRound) {
        for (std::size_t r = 0; r < kUpperRegisters; ++r) {
            _mm256_storeu_si256(reinterpret_cast<V*>(upper + i + 8 * r), _mm256_xor_si256(chain[r].hi, flipped));
            chain[r] = step(chain[r], k);
        }
    }
    // The chains hold positions i to i + kUpperPerRound - 1: the rest is
    // theirs, the last register stored under a lane mask.
    const V lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (std::size_t r = 0; r < kUpperRegisters && i < count; ++r, i += 8) {
        const V words = _mm256_xor_si256(chain[r].hi, flipped);
        if (count - i >= 8) {
            _mm256_storeu_si256(reinterpret_cast<V*>(upper + i), words);
        } else {
            const V below = _mm256_cmpgt_epi32(splat32(static_cast<uint32_t>(count - i)), lane);
            _mm256_maskstore_epi32(reinterpret_cast<int*>(upper + i), below, words);
        }
    }
}

}  // namespace tarn
#endif
