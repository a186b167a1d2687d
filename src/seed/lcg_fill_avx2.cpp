// The interleaved LCG fill with AVX2: each 64-bit lane is one chain, several
// registers of four chains each. AVX2 has no 64-bit multiply, so the low
// half of the product is built from three 32 x 32 -> 64-bit multiplies. The
// upper words of two registers leave through one shuffle and one store.
#include "seed/lcg_fill_avx2.hpp"

#if TARN_X86
#include <immintrin.h>

#include <array>

#include "seed/lcg.hpp"
#include "seed/lcg_fill.hpp"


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

// The upper words of the eight states in a and b, in position order.
TARN_TARGET_AVX2 inline V upperWords(V a, V b) {
    const __m256 odd = _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0xDD);
    return _mm256_permute4x64_epi64(_mm256_castps_si256(odd), 0xD8);
}

}  // namespace

TARN_TARGET_AVX2 void fillLcgAvx2(uint64_t* states, uint32_t* upper, std::size_t from, std::size_t to) {
    if (to < from || to - from + 1 < 2 * kPerRound) {
        fillLcgPlain(states, upper, from, to);
        return;
    }
    const uint64_t before = states[from - 1];
    V chain[kRegisters];
    for (std::size_t r = 0; r < kRegisters; ++r) {
        alignas(32) std::array<uint64_t, 4> first;
        for (std::size_t j = 0; j < 4; ++j) first[j] = LcgJump::steps(4 * r + j + 1).apply(before);
        chain[r] = _mm256_load_si256(reinterpret_cast<const V*>(first.data()));
    }
    constexpr LcgJump stride = LcgJump::steps(kPerRound);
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
    fillLcgPlain(states, upper, i, to);
}

}  // namespace tarn
#endif
