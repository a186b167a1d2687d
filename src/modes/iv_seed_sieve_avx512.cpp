// The seed sieve built with AVX-512: sixteen MT19937 seeds of one word in
// the lanes of a register, sixteen registers stepped together (four words
// of the sieve). The chain runs as in the AVX-512 preparation, keeping the
// first lastOutput + 2 initial words; each output is twisted and reduced to
// its five-bit value in the lanes, and the frames' bounds (and, when the
// request has them, the hidden-power tests) are compares into mask
// registers. The values of a word's four registers are packed to 64 bytes
// first, so that each compare tests a whole word and gives its mask, which
// is written once.
#include "modes/iv_seed_sieve_lanes.hpp"

#if TARN_X86
// g++ 12 warns, inside its own AVX-512 header, of the undefined register
// that the unmasked forms of many intrinsics start from, and of the rows
// of `head` past the extent, which are neither written nor read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

#include "seed/mt19937_lanes_avx512.hpp"

namespace tarn {
namespace {

using mt_avx512::fiveBits;
using mt_avx512::splat;
using mt_avx512::step;
using mt_avx512::twisted;
using mt_avx512::V;
constexpr std::size_t kLanes = 16;
constexpr std::size_t kSeedsPerWord = 64;
constexpr int kRegistersPerWord = static_cast<int>(kSeedsPerWord / kLanes);

// The plan's thresholds as bytes, set up once per call.
struct LaneTests {
    int tests;
    V floor[6], ceiling[6];
    int offset[6];
    bool hiddenPower;
    int statOffset[6];
    V typeSumMin, typeSumMax, powerSumMin;
};

TARN_TARGET_AVX512 LaneTests laneTests(const IvSieveLanePlan& plan) {
    LaneTests t;
    t.tests = plan.bounds.tests;
    for (std::size_t j = 0; j < 6; ++j) {
        t.floor[j] = _mm512_set1_epi8(plan.bounds.floor[j]);
        t.ceiling[j] = _mm512_set1_epi8(plan.bounds.ceiling[j]);
        t.offset[j] = plan.bounds.offset[j];
        t.statOffset[j] = plan.statOffset[j];
    }
    t.hiddenPower = !plan.everyHiddenPowerPasses;
    // The sums' limits lie within -1 .. 64.
    t.typeSumMin = _mm512_set1_epi8(static_cast<char>(plan.typeSumMin));
    t.typeSumMax = _mm512_set1_epi8(static_cast<char>(plan.typeSumMax));
    t.powerSumMin = _mm512_set1_epi8(static_cast<char>(plan.powerSumMin));
    return t;
}

// Lane i of register r of a word's four holds seed (i / 4) * 16 + 4 r + i % 4
// of the word: packing the four registers' values to bytes, which works
// within each 128-bit quarter, then puts seed p at byte p.
TARN_TARGET_AVX512 inline V wordLanes(int r) {
    return _mm512_add_epi32(_mm512_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19, 32, 33, 34, 35, 48, 49, 50, 51),
                            splat(static_cast<uint32_t>(4 * r)));
}

// The values (0 to 31) of a word's four registers as its 64 bytes.
TARN_TARGET_AVX512 inline V wordBytes(const V* r) {
    return _mm512_packs_epi16(_mm512_packs_epi32(r[0], r[1]), _mm512_packs_epi32(r[2], r[3]));
}

// Of the seeds in `in`, those whose frame (its values at values[offset *
// stride], a byte a seed) passes the hidden-power tests: the low bits and
// the second bits of the six values gathered into their weighted sums. The
// 16-bit shifts move no bit into the one kept of each byte from the other.
TARN_TARGET_AVX512 __mmask64 hiddenPowerPasses(const LaneTests& t, const V* values, int stride, __mmask64 in) {
    V typeSum = _mm512_setzero_si512(), powerSum = _mm512_setzero_si512();
    for (std::size_t i = 0; i < 6; ++i) {
        const V v = values[t.statOffset[i] * stride];
        const int bit = kHiddenPowerBit[i];
        const V place = _mm512_set1_epi8(static_cast<char>(1 << bit));
        // 0xF8 is a | (b & c).
        typeSum = _mm512_ternarylogic_epi32(typeSum, _mm512_sll_epi16(v, _mm_cvtsi32_si128(bit)), place, 0xF8);
        const V second = bit == 0 ? _mm512_srli_epi16(v, 1) : _mm512_sll_epi16(v, _mm_cvtsi32_si128(bit - 1));
        powerSum = _mm512_ternarylogic_epi32(powerSum, second, place, 0xF8);
    }
    // Plain compares and'ed, not the masked forms: the emulation's masked
    // compares take other arguments (the compiler merges them anyway).
    in &= _mm512_cmpge_epi8_mask(typeSum, t.typeSumMin);
    in &= _mm512_cmple_epi8_mask(typeSum, t.typeSumMax);
    return in & _mm512_cmpge_epi8_mask(powerSum, t.powerSumMin);
}

// Words firstSeed / 64 to firstSeed / 64 + N / 4 - 1 of the sieve from
// their N * 16 seeds; frames read outputs up to lastOutput, below Rows - 1.
template <int N, int Rows>
TARN_TARGET_AVX512 void buildWords(const IvSieveLanePlan& plan, const LaneTests& t, uint64_t firstSeed, uint64_t* out) {
    constexpr int W = N / kRegistersPerWord;
    const V multiplier = splat(1812433253u), one = splat(1);
    const int lastOutput = plan.lastOutput;
    const int kept = lastOutput + 2;  // initial words 0 to lastOutput + 1
    V head[Rows][N];
    V word[N];
    for (int c = 0; c < N; ++c) {
        const uint64_t first = firstSeed + static_cast<uint64_t>(c / kRegistersPerWord) * kSeedsPerWord;
        word[c] = _mm512_add_epi32(splat(static_cast<uint32_t>(first)), wordLanes(c % kRegistersPerWord));
        head[0][c] = word[c];
    }
    V index = _mm512_setzero_si512();
    int i = 1;
    for (; i < kept; ++i) {
        index = _mm512_add_epi32(index, one);
        step<N>(word, index, multiplier);
        for (int c = 0; c < N; ++c) head[i][c] = word[c];
    }
    for (; i < 397; ++i) {
        index = _mm512_add_epi32(index, one);
        step<N>(word, index, multiplier);
    }
    // The five-bit values of output k, a byte a seed: row k of `values`.
    V values[Rows][W];
    for (int k = 0; k <= lastOutput; ++k) {
        index = _mm512_add_epi32(index, one);
        step<N>(word, index, multiplier);
        V five[N];
        for (int c = 0; c < N; ++c) five[c] = fiveBits(twisted(head[k][c], head[k + 1][c], word[c]));
        for (int w = 0; w < W; ++w) values[k][w] = wordBytes(&five[w * kRegistersPerWord]);
    }
    for (int w = 0; w < W; ++w) {
        __mmask64 hit = 0;
        for (int d = plan.frames.first; d <= plan.frames.last; ++d) {
            __mmask64 in = ~__mmask64{0};
            for (int j = 0; j < t.tests; ++j) {
                const V v = values[d + t.offset[j]][w];
                in &= _mm512_cmpge_epi8_mask(v, t.floor[j]);
                in &= _mm512_cmple_epi8_mask(v, t.ceiling[j]);
            }
            if (t.hiddenPower && in != 0) in = hiddenPowerPasses(t, &values[d][w], W, in);
            hit |= in;
        }
        out[w] = hit;
    }
}

// Words Pair / 4 at a time, the words left over one at a time.
template <int Pair, int Rows>
TARN_TARGET_AVX512 void buildRange(const IvSieveLanePlan& plan, uint64_t* words, std::size_t firstWord,
                                   std::size_t wordCount) {
    const LaneTests t = laneTests(plan);
    constexpr std::size_t step = Pair / kRegistersPerWord;
    std::size_t w = firstWord;
    const std::size_t end = firstWord + wordCount;
    for (; end - w >= step; w += step) buildWords<Pair, Rows>(plan, t, w * kSeedsPerWord, words + w);
    for (; w < end; ++w) buildWords<kRegistersPerWord, Rows>(plan, t, w * kSeedsPerWord, words + w);
}

}  // namespace

TARN_TARGET_AVX512 void buildIvSieveWordsAvx512(const IvSieveLanePlan& plan, uint64_t* words, std::size_t firstWord,
                                                std::size_t wordCount) {
    // The kept words take Rows * N * 64 bytes of stack. Sixteen registers
    // (four words) keep the multiplier busier than eight, which wait on the
    // chain's latency; twenty spill (bench/seed_sieve_build_bench.cpp). Up
    // to 16 rows (16 KB) for the usual few frames, up to 64 (64 KB, of which
    // only the rows up to the extent are touched) for more. Longer extents below the long
    // twist keep all 228 rows of one word's four registers (57 KB).
    const int kept = plan.lastOutput + 2;
    if (kept <= 16) return buildRange<16, 16>(plan, words, firstWord, wordCount);
    if (kept <= 64) return buildRange<16, 64>(plan, words, firstWord, wordCount);
    buildRange<4, 228>(plan, words, firstWord, wordCount);
}

}  // namespace tarn
#pragma GCC diagnostic pop
#endif
