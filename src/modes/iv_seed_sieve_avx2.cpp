// The seed sieve built with AVX2: eight MT19937 seeds of one word in the
// lanes of a register, eight registers (the word) stepped together. As the
// AVX-512 form, each output is twisted and reduced to its five-bit value in
// the lanes, and four registers' values are packed to the 32 bytes of a
// half-word; the frames' tests are byte compares, and a seed's bit is set
// unless every frame fails them.
#include "modes/iv_seed_sieve_lanes.hpp"

#if TARN_X86
#include <immintrin.h>

#include "seed/mt19937_lanes_avx2.hpp"

namespace tarn {
namespace {

using mt_avx2::fiveBits;
using mt_avx2::nextWord;
using mt_avx2::splat;
using mt_avx2::twisted;
using mt_avx2::V;
constexpr std::size_t kSeedsPerWord = 64;
// Eight registers of eight lanes: one word, and the chain's latency covered
// within the sixteen registers.
constexpr int kRegisters = 8;

// The plan's thresholds as bytes, set up once per call.
struct LaneTests {
    int tests;
    V floor[6], ceiling[6];
    int offset[6];
    bool hiddenPower;
    int statOffset[6];
    V typeSumMin, typeSumMax, powerSumMin;
};

TARN_TARGET_AVX2 LaneTests laneTests(const IvSieveLanePlan& plan) {
    LaneTests t;
    t.tests = plan.bounds.tests;
    for (std::size_t j = 0; j < 6; ++j) {
        t.floor[j] = _mm256_set1_epi8(plan.bounds.floor[j]);
        t.ceiling[j] = _mm256_set1_epi8(plan.bounds.ceiling[j]);
        t.offset[j] = plan.bounds.offset[j];
        t.statOffset[j] = plan.statOffset[j];
    }
    t.hiddenPower = !plan.everyHiddenPowerPasses;
    // The sums' limits lie within -1 .. 64.
    t.typeSumMin = _mm256_set1_epi8(static_cast<char>(plan.typeSumMin));
    t.typeSumMax = _mm256_set1_epi8(static_cast<char>(plan.typeSumMax));
    t.powerSumMin = _mm256_set1_epi8(static_cast<char>(plan.powerSumMin));
    return t;
}

// Lane i of register r (0 to 7) holds seed 32 (r / 4) + 16 (i / 4) + 4 (r % 4)
// + i % 4 of the word: packing four registers' values to bytes, which works
// within each 128-bit half, then puts seed p of each half-word at byte p.
TARN_TARGET_AVX2 inline V wordLanes(int r) {
    return _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19),
                            splat(static_cast<uint32_t>(32 * (r / 4) + 4 * (r % 4))));
}

// The values (0 to 31) of four registers as the 32 bytes of a half-word.
TARN_TARGET_AVX2 inline V halfWordBytes(const V* r) {
    return _mm256_packs_epi16(_mm256_packs_epi32(r[0], r[1]), _mm256_packs_epi32(r[2], r[3]));
}

// All ones in the bytes whose frame (its values at values[offset * stride],
// a byte a seed) fails the hidden-power tests. The 16-bit shifts move no bit
// into the one kept of each byte from the other.
TARN_TARGET_AVX2 V hiddenPowerFails(const LaneTests& t, const V* values, int stride) {
    V typeSum = _mm256_setzero_si256(), powerSum = _mm256_setzero_si256();
    for (std::size_t i = 0; i < 6; ++i) {
        const V v = values[t.statOffset[i] * stride];
        const int bit = kHiddenPowerBit[i];
        const V place = _mm256_set1_epi8(static_cast<char>(1 << bit));
        typeSum = _mm256_or_si256(typeSum, _mm256_and_si256(_mm256_sll_epi16(v, _mm_cvtsi32_si128(bit)), place));
        const V second = bit == 0 ? _mm256_srli_epi16(v, 1) : _mm256_sll_epi16(v, _mm_cvtsi32_si128(bit - 1));
        powerSum = _mm256_or_si256(powerSum, _mm256_and_si256(second, place));
    }
    const V typeOut = _mm256_or_si256(_mm256_cmpgt_epi8(t.typeSumMin, typeSum), _mm256_cmpgt_epi8(typeSum, t.typeSumMax));
    return _mm256_or_si256(typeOut, _mm256_cmpgt_epi8(t.powerSumMin, powerSum));
}

// Word firstSeed / 64 of the sieve; frames read outputs up to lastOutput,
// below Rows - 1.
template <int Rows>
TARN_TARGET_AVX2 uint64_t buildWord(const IvSieveLanePlan& plan, const LaneTests& t, uint64_t firstSeed) {
    constexpr int N = kRegisters;
    constexpr int kHalves = 2;
    const V multiplier = splat(1812433253u), one = splat(1);
    const int lastOutput = plan.lastOutput;
    const int kept = lastOutput + 2;  // initial words 0 to lastOutput + 1
    V head[Rows][N];
    V word[N];
    for (int c = 0; c < N; ++c) {
        word[c] = _mm256_add_epi32(splat(static_cast<uint32_t>(firstSeed)), wordLanes(c));
        head[0][c] = word[c];
    }
    V index = _mm256_setzero_si256();
    int i = 1;
    for (; i < kept; ++i) {
        index = _mm256_add_epi32(index, one);
        for (int c = 0; c < N; ++c) head[i][c] = word[c] = nextWord(word[c], index, multiplier);
    }
    for (; i < 397; ++i) {
        index = _mm256_add_epi32(index, one);
        for (int c = 0; c < N; ++c) word[c] = nextWord(word[c], index, multiplier);
    }
    // The five-bit values of output k, a byte a seed: row k of `values`.
    V values[Rows][kHalves];
    for (int k = 0; k <= lastOutput; ++k) {
        index = _mm256_add_epi32(index, one);
        V five[N];
        for (int c = 0; c < N; ++c) {
            word[c] = nextWord(word[c], index, multiplier);
            five[c] = fiveBits(twisted(head[k][c], head[k + 1][c], word[c]));
        }
        for (int h = 0; h < kHalves; ++h) values[k][h] = halfWordBytes(&five[4 * h]);
    }
    uint64_t bits = 0;
    for (int h = 0; h < kHalves; ++h) {
        V everyFrameFails = _mm256_set1_epi32(-1);
        for (int d = plan.frames.first; d <= plan.frames.last; ++d) {
            V fail = _mm256_setzero_si256();
            for (int j = 0; j < t.tests; ++j) {
                const V v = values[d + t.offset[j]][h];
                fail = _mm256_or_si256(fail, _mm256_or_si256(_mm256_cmpgt_epi8(t.floor[j], v), _mm256_cmpgt_epi8(v, t.ceiling[j])));
            }
            if (t.hiddenPower && _mm256_movemask_epi8(fail) != -1)
                fail = _mm256_or_si256(fail, hiddenPowerFails(t, &values[d][h], kHalves));
            everyFrameFails = _mm256_and_si256(everyFrameFails, fail);
        }
        const auto fails = static_cast<uint32_t>(_mm256_movemask_epi8(everyFrameFails));
        bits |= static_cast<uint64_t>(~fails) << (32 * h);
    }
    return bits;
}

template <int Rows>
TARN_TARGET_AVX2 void buildRange(const IvSieveLanePlan& plan, uint64_t* words, std::size_t firstWord,
                                 std::size_t wordCount) {
    const LaneTests t = laneTests(plan);
    for (std::size_t w = firstWord; w < firstWord + wordCount; ++w) words[w] = buildWord<Rows>(plan, t, w * kSeedsPerWord);
}

}  // namespace

TARN_TARGET_AVX2 void buildIvSieveWordsAvx2(const IvSieveLanePlan& plan, uint64_t* words, std::size_t firstWord,
                                            std::size_t wordCount) {
    // The kept words take Rows * 8 * 32 bytes of stack: 64 rows (16 KB) for
    // the usual few frames, all 228 (57 KB) for longer extents below the
    // long twist.
    if (plan.lastOutput + 2 <= 64) return buildRange<64>(plan, words, firstWord, wordCount);
    buildRange<228>(plan, words, firstWord, wordCount);
}

}  // namespace tarn
#endif
