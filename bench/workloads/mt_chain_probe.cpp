/*
 * Computes the top five bits of the first MT19937 outputs for many seeds at once, in scalar, AVX2
 * and AVX-512 forms that share one scheme. Each form runs the seeding recurrence from the upper
 * half of every 64-bit seed, keeps the first words in a small table, and steps on without storing
 * until word 397. From there each new word completes one output together with two kept words.
 * mtChainKernelFor picks the form for a dispatch and reports its lane count, which a reader of the
 * bytes needs to find a seed's values.
 */
#include "mt_chain_probe.hpp"

#include <algorithm>
#include <array>

#include "seed/mt19937.hpp"
#include "seed/simd_target.hpp"

#if TARN_X86
// g++ 12 warns, inside its own AVX-512 header, of the undefined register
// that the unmasked forms of many intrinsics start from.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

namespace tarn_tools {
namespace {

constexpr uint32_t kMultiplier = 1812433253u;
// Output k is twisted from words k, k + 1 and k + 397. The state has 624 words, so k stays below
// 624 - 397 = 227; from there on the far word would be one that is already twisted.
constexpr int kFar = 397;
// Initial words kept for the usual extents (outputs 0 to 62), and for any
// extent below 227.
constexpr int kFewRows = 64;
// The largest extent, lastOutput = 226, keeps words 0 to 227, which is 228 rows and fits.
constexpr int kAllRows = 229;

// Joins the top bit of w to the low 31 bits of next, halves the result and folds in the matrix
// constant if it was odd. For w = 0x80000000, next = 1 and far = 0, the joined word is 0x80000001
// and the result 0x40000000 ^ 0x9908B0DF = 0xD908B0DF.
constexpr uint32_t twistedWord(uint32_t w, uint32_t next, uint32_t far) {
    const uint32_t y = (w & 0x80000000u) | (next & 0x7FFFFFFFu);
    return far ^ (y >> 1) ^ ((y & 1) ? 0x9908B0DFu : 0u);
}

// Eight seeds side by side, so that their chains overlap in a scalar core.
void chainScalar(const uint64_t* seeds, std::size_t count, int lastOutput, uint8_t* fiveBits) {
    constexpr std::size_t kSide = 8;
    const int kept = lastOutput + 2;
    const auto outputs = static_cast<std::size_t>(lastOutput + 1);
    std::array<std::array<uint32_t, kSide>, kAllRows> head;
    for (std::size_t done = 0; done < count; done += kSide) {
        const std::size_t n = std::min(kSide, count - done);
        std::array<uint32_t, kSide> w{};
        // A last block of fewer than eight seeds fills its spare places with the block's first
        // seed, so nothing past the array is read. Only the n real seeds are written out below.
        for (std::size_t j = 0; j < kSide; ++j) w[j] = static_cast<uint32_t>(seeds[done + (j < n ? j : 0)] >> 32);
        head[0] = w;
        int i = 1;
        // The last word needed is 397 + lastOutput. Words below kept go to the table, those from
        // 397 on each yield an output, and those between only carry the chain forward. The ranges
        // cannot meet, as kept is at most 228.
        for (; i < kFar + lastOutput + 1; ++i) {
            for (std::size_t j = 0; j < kSide; ++j) w[j] = kMultiplier * (w[j] ^ (w[j] >> 30)) + static_cast<uint32_t>(i);
            if (i < kept) {
                head[static_cast<std::size_t>(i)] = w;
            } else if (i >= kFar) {
                const auto k = static_cast<std::size_t>(i - kFar);
                for (std::size_t j = 0; j < n; ++j)
                    fiveBits[(done + j) * outputs + k] =
                        static_cast<uint8_t>(tarn::mtFiveBits(twistedWord(head[k][j], head[k + 1][j], w[j])));
            }
        }
    }
}

#if TARN_X86
// ---- AVX2: eight lanes a register --------------------------------------
using V8 = __m256i;

TARN_TARGET_AVX2 inline V8 splat8(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }

TARN_TARGET_AVX2 inline V8 upperHalves8(const uint64_t* s) {
    const V8 a = _mm256_srli_epi64(_mm256_loadu_si256(reinterpret_cast<const V8*>(s)), 32);
    const V8 b = _mm256_srli_epi64(_mm256_loadu_si256(reinterpret_cast<const V8*>(s + 4)), 32);
    // Even 32-bit lanes of a and b, in seed order.
    const V8 packed = _mm256_or_si256(a, _mm256_slli_epi64(b, 32));  // a0 b0 a1 b1 | a2 b2 a3 b3
    // The OR leaves the seeds in the order 0 4 1 5 2 6 3 7; taking the even places and then the
    // odd ones restores 0 to 7.
    return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
}

TARN_TARGET_AVX2 inline V8 fiveBits8(V8 w, V8 next, V8 far) {
    const V8 y = _mm256_or_si256(_mm256_and_si256(w, splat8(0x80000000u)), _mm256_and_si256(next, splat8(0x7FFFFFFFu)));
    // Spreads the lowest bit over the whole lane, giving all ones for an odd y and zero for an
    // even one, so that the AND below applies the matrix constant without a branch.
    const V8 odd = _mm256_srai_epi32(_mm256_slli_epi32(y, 31), 31);
    const V8 x = _mm256_xor_si256(_mm256_xor_si256(far, _mm256_srli_epi32(y, 1)), _mm256_and_si256(odd, splat8(0x9908B0DFu)));
    const V8 y1 = _mm256_xor_si256(x, _mm256_srli_epi32(x, 11));
    const V8 y2 = _mm256_xor_si256(y1, _mm256_and_si256(_mm256_slli_epi32(y1, 7), splat8(0x9D2C5680u)));
    // Only the part of the tempering that reaches bits 27 to 31 is done. The final shift right by
    // 18 cannot touch them, and the shift left by 15 under its mask 0xEFC60000 becomes a shift
    // right by 12 under the mask's top five bits, 0x1D.
    return _mm256_xor_si256(_mm256_srli_epi32(y2, 27), _mm256_and_si256(_mm256_srli_epi32(y2, 12), splat8(0x1D)));
}

TARN_TARGET_AVX2 inline void storeBytes8(V8 v, uint8_t* at) {
    // The byte shuffle works within each 128-bit half, so it leaves four result bytes at the
    // bottom of each; the permute then brings dwords 0 and 4 together for one 8-byte store.
    const V8 lowBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                         0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const V8 bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, lowBytes), _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(bytes));
}

// One step of every chain; returns the step's index.
template <int R>
TARN_TARGET_AVX2 inline V8 steps8(V8 (&w)[R], V8 index, V8 one, V8 multiplier) {
    // The recurrence adds the word's own number, so the index goes up before it is used. The R
    // registers do not depend on each other, which lets their slow multiplications overlap.
    index = _mm256_add_epi32(index, one);
    for (int c = 0; c < R; ++c)
        w[c] = _mm256_add_epi32(_mm256_mullo_epi32(multiplier, _mm256_xor_si256(w[c], _mm256_srli_epi32(w[c], 30))), index);
    return index;
}

template <int R, int Rows>
TARN_TARGET_AVX2 void chainAvx2(const uint64_t* seeds, std::size_t count, int lastOutput, uint8_t* fiveBits) {
    constexpr std::size_t kLanes = 8, kGroup = kLanes * R;
    const V8 multiplier = splat8(kMultiplier), one = splat8(1);
    const int kept = lastOutput + 2;
    const auto outputs = static_cast<std::size_t>(lastOutput + 1);
    // Holds the first words of every chain, a row per word and a column per register. More rows
    // are paired with fewer registers: 64 by 8 takes 16 KiB and 229 by 2 a little less.
    V8 head[Rows][R];
    // Each pass reads and writes a full group, so count has to be a multiple of 8 * R: 64 with
    // eight registers, 16 with two.
    for (std::size_t done = 0; done < count; done += kGroup) {
        V8 w[R];
        for (int c = 0; c < R; ++c) head[0][c] = w[c] = upperHalves8(seeds + done + static_cast<std::size_t>(c) * kLanes);
        V8 index = splat8(0);
        int i = 1;
        for (; i < kept; ++i) {
            index = steps8<R>(w, index, one, multiplier);
            for (int c = 0; c < R; ++c) head[i][c] = w[c];
        }
        // Stops after word 396, so the first step of the output loop yields word 397, the far word
        // of output 0.
        for (; i < kFar; ++i) index = steps8<R>(w, index, one, multiplier);
        for (int k = 0; k <= lastOutput; ++k) {
            index = steps8<R>(w, index, one, multiplier);
            for (int c = 0; c < R; ++c) {
                // Each register of seeds has its own block of outputs * 8 bytes. With 63 outputs,
                // done = 64 and c = 1 give group 9, and output 2 goes to byte (9 * 63 + 2) * 8 =
                // 4552.
                const std::size_t group = done / kLanes + static_cast<std::size_t>(c);
                storeBytes8(fiveBits8(head[k][c], head[k + 1][c], w[c]),
                            fiveBits + (group * outputs + static_cast<std::size_t>(k)) * kLanes);
            }
        }
    }
}

TARN_TARGET_AVX2 void runAvx2(const uint64_t* seeds, std::size_t count, int lastOutput, uint8_t* fiveBits) {
    // Up to lastOutput = 62 the small table is enough and eight registers run side by side; longer
    // extents take the tall table with two.
    if (lastOutput + 2 <= kFewRows) return chainAvx2<8, kFewRows>(seeds, count, lastOutput, fiveBits);
    chainAvx2<2, kAllRows>(seeds, count, lastOutput, fiveBits);
}

// ---- AVX-512: sixteen lanes a register ---------------------------------
using V16 = __m512i;

TARN_TARGET_AVX512 inline V16 splat16(uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }

TARN_TARGET_AVX512 inline V16 upperHalves16(const uint64_t* s) {
    const __m256i a = _mm512_cvtepi64_epi32(_mm512_srli_epi64(_mm512_loadu_si512(s), 32));
    const __m256i b = _mm512_cvtepi64_epi32(_mm512_srli_epi64(_mm512_loadu_si512(s + 8), 32));
    // The cast leaves the upper half undefined, and the insert fills exactly that half with seeds
    // 8 to 15.
    return _mm512_inserti64x4(_mm512_castsi256_si512(a), b, 1);
}

TARN_TARGET_AVX512 inline V16 fiveBits16(V16 w, V16 next, V16 far) {
    // Bit 31 of w, bits 0 to 30 of next.
    const V16 y = _mm512_ternarylogic_epi32(w, next, splat16(0x80000000u), 0xE4);
    const __mmask16 odd = _mm512_test_epi32_mask(y, splat16(1));
    V16 x = _mm512_xor_si512(far, _mm512_srli_epi32(y, 1));
    // Lanes with an even y keep x as it is; only the odd ones take the matrix constant.
    x = _mm512_mask_xor_epi32(x, odd, x, splat16(0x9908B0DFu));
    const V16 y1 = _mm512_xor_si512(x, _mm512_srli_epi32(x, 11));
    const V16 y2 = _mm512_xor_si512(y1, _mm512_and_si512(_mm512_slli_epi32(y1, 7), splat16(0x9D2C5680u)));
    return _mm512_xor_si512(_mm512_srli_epi32(y2, 27), _mm512_and_si512(_mm512_srli_epi32(y2, 12), splat16(0x1D)));
}

// The low bytes of the sixteen lanes, in lane order: a byte shuffle within
// each 128-bit quarter and a dword permute (SIMDe, which the emulated build
// uses, has no form of the one-instruction narrowing).
TARN_TARGET_AVX512 inline __m128i lowBytes16(V16 v) {
    const V16 bytes = _mm512_shuffle_epi8(v, _mm512_set4_epi32(-1, -1, -1, 0x0C080400));
    return _mm512_castsi512_si128(_mm512_permutexvar_epi32(_mm512_setr_epi32(0, 4, 8, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), bytes));
}

template <int R>
TARN_TARGET_AVX512 inline V16 steps16(V16 (&w)[R], V16 index, V16 one, V16 multiplier) {
    index = _mm512_add_epi32(index, one);
    for (int c = 0; c < R; ++c)
        w[c] = _mm512_add_epi32(_mm512_mullo_epi32(multiplier, _mm512_xor_si512(w[c], _mm512_srli_epi32(w[c], 30))), index);
    return index;
}

template <int R, int Rows>
TARN_TARGET_AVX512 void chainAvx512(const uint64_t* seeds, std::size_t count, int lastOutput, uint8_t* fiveBits) {
    constexpr std::size_t kLanes = 16, kGroup = kLanes * R;
    const V16 multiplier = splat16(kMultiplier), one = splat16(1);
    const int kept = lastOutput + 2;
    const auto outputs = static_cast<std::size_t>(lastOutput + 1);
    V16 head[Rows][R];
    // As in the AVX2 form, whole groups are processed, here of 16 * R seeds: 128 with eight
    // registers and 32 with two.
    for (std::size_t done = 0; done < count; done += kGroup) {
        V16 w[R];
        for (int c = 0; c < R; ++c) head[0][c] = w[c] = upperHalves16(seeds + done + static_cast<std::size_t>(c) * kLanes);
        V16 index = splat16(0);
        int i = 1;
        for (; i < kept; ++i) {
            index = steps16<R>(w, index, one, multiplier);
            for (int c = 0; c < R; ++c) head[i][c] = w[c];
        }
        for (; i < kFar; ++i) index = steps16<R>(w, index, one, multiplier);
        for (int k = 0; k <= lastOutput; ++k) {
            index = steps16<R>(w, index, one, multiplier);
            for (int c = 0; c < R; ++c) {
                const std::size_t group = done / kLanes + static_cast<std::size_t>(c);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(fiveBits + (group * outputs + static_cast<std::size_t>(k)) * kLanes),
                                 lowBytes16(fiveBits16(head[k][c], head[k + 1][c], w[c])));
            }
        }
    }
}

TARN_TARGET_AVX512 void runAvx512(const uint64_t* seeds, std::size_t count, int lastOutput, uint8_t* fiveBits) {
    if (lastOutput + 2 <= kFewRows) return chainAvx512<8, kFewRows>(seeds, count, lastOutput, fiveBits);
    chainAvx512<2, kAllRows>(seeds, count, lastOutput, fiveBits);
}
#endif

}  // namespace

// Tests the widest level first, so a dispatch gets the best form it allows. The scalar form
// reports 1 lane although it works on eight seeds at a time, because it stores each seed's outputs
// one after another.
MtChainKernel mtChainKernelFor(tarn::CpuDispatch dispatch) {
#if TARN_X86
    if (dispatch.level >= tarn::CpuLevel::Avx512) return {"avx512 16x8", 16, runAvx512};
    if (dispatch.level >= tarn::CpuLevel::Avx2) return {"avx2 8x8", 8, runAvx2};
#else
    (void)dispatch;
#endif
    return {"scalar x8", 1, chainScalar};
}

}  // namespace tarn_tools
