// MT19937 preparation with AVX-512: sixteen seeds in the lanes of a
// register, eight registers stepped together (the driver's batch of 128).
//
// As the AVX2 form: for outputs below 227 the chain runs without storing
// its words but the first lastOutput + 2, and output k is twisted as soon as
// initial word k + 397 comes out. Twice the lanes per multiply, and the
// twist takes one ternary-logic merge and a masked xor. The five-bit values
// are worked out in the lanes, packed to bytes and handed to the states
// sixteen outputs at a time through a byte transpose (one store per seed
// and sixteen outputs). Longer extents, which need the whole state, go to
// the AVX2 form.
#include "seed/mt19937_avx512.hpp"

#if TARN_X86
// g++ 12 warns, inside its own AVX-512 header, of the undefined register
// that the unmasked forms of many intrinsics start from, and of the rows
// handed to the store, of which only those up to lastOutput are written and
// read. Both for the whole file: the warnings come where the inline
// functions are expanded.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

#include <algorithm>
#include <array>

#include "seed/mt19937.hpp"
#include "seed/mt19937_avx2.hpp"
#include "seed/mt19937_lanes_avx512.hpp"

namespace tarn {
namespace {

using mt_avx512::fiveBits;
using mt_avx512::splat;
using mt_avx512::step;
using mt_avx512::twisted;
using mt_avx512::V;
constexpr std::size_t kLanes = kMtAvx512Lanes;
// Eight registers of sixteen chains cover the chain's latency (shift, xor,
// multiply, add) and make the driver's batch of 128 in one group; four ran
// the chain at 20 ns a seed against 13, in one run on a Zen 4 class core.
constexpr int kChains = 8;
constexpr int kShortTwist = 227;
// Initial words kept per register for the usual extents (outputs 0 to 62).
constexpr int kFewRows = 64;

// The low bytes of the sixteen lanes, in order: gathered within each 128-bit
// quarter, then the quarters' first words together (the same as vpmovdb,
// which the emulated build lacks).
TARN_TARGET_AVX512 inline __m128i lowBytes(V x) {
    const V inQuarter = _mm512_set4_epi32(-1, -1, -1, 0x0C080400);
    const V firstWords = _mm512_setr_epi32(0, 4, 8, 12, 0, 4, 8, 12, 0, 4, 8, 12, 0, 4, 8, 12);
    return _mm512_castsi512_si128(_mm512_permutexvar_epi32(firstWords, _mm512_shuffle_epi8(x, inQuarter)));
}

// r[j] byte i to r[i] byte j, for sixteen rows of sixteen bytes: four rounds
// of unpacks, each pairing units twice as wide as the round before.
TARN_TARGET_AVX512 inline void transposeBytes(__m128i (&r)[16]) {
    __m128i a[16], b[16];
    // a[m]: rows 2m and 2m + 1, columns 0 to 7; a[m + 8] columns 8 to 15.
    for (int m = 0; m < 8; ++m) {
        a[m] = _mm_unpacklo_epi8(r[2 * m], r[2 * m + 1]);
        a[m + 8] = _mm_unpackhi_epi8(r[2 * m], r[2 * m + 1]);
    }
    // b[4q + m]: rows 4m to 4m + 3, columns 4q to 4q + 3.
    for (int h = 0; h < 2; ++h)
        for (int m = 0; m < 4; ++m) {
            b[8 * h + m] = _mm_unpacklo_epi16(a[8 * h + 2 * m], a[8 * h + 2 * m + 1]);
            b[8 * h + m + 4] = _mm_unpackhi_epi16(a[8 * h + 2 * m], a[8 * h + 2 * m + 1]);
        }
    // a[2p + h]: rows 8h to 8h + 7, columns 2p and 2p + 1.
    for (int q = 0; q < 4; ++q)
        for (int h = 0; h < 2; ++h) {
            a[4 * q + h] = _mm_unpacklo_epi32(b[4 * q + 2 * h], b[4 * q + 2 * h + 1]);
            a[4 * q + 2 + h] = _mm_unpackhi_epi32(b[4 * q + 2 * h], b[4 * q + 2 * h + 1]);
        }
    // Column i, all sixteen rows.
    for (int p = 0; p < 8; ++p) {
        r[2 * p] = _mm_unpacklo_epi64(a[2 * p], a[2 * p + 1]);
        r[2 * p + 1] = _mm_unpackhi_epi64(a[2 * p], a[2 * p + 1]);
    }
}

// Hands twisted words 0 to lastOutput of one register (word k in
// words[k * stride]) to the states out[0] to out[n - 1] as five-bit values.
// Words past lastOutput up to the next multiple of sixteen go in as zero, so
// each state takes sixteen outputs per store: the bytes past lastOutput are
// zero (MtState allows that), and with lastOutput below 227 the stores end
// well within its array.
TARN_TARGET_AVX512 void storeFiveBitValues(const V* words, int stride, int lastOutput, MtState* out, std::size_t n) {
    for (int first = 0; first <= lastOutput; first += 16) {
        __m128i r[16];
        for (int j = 0; j < 16; ++j)
            r[j] = first + j <= lastOutput ? lowBytes(fiveBits(words[(first + j) * stride]))
                                           : _mm_setzero_si128();
        transposeBytes(r);
        for (std::size_t i = 0; i < n; ++i)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[i].fiveBitStore() + first), r[i]);
    }
    for (std::size_t i = 0; i < n; ++i) out[i].setLastOutput(lastOutput);
}

// Upper halves of seeds[0..n) in lanes; lanes past n repeat seed 0 and are
// computed but not kept.
TARN_TARGET_AVX512 V seedLanes(const uint64_t* seeds, std::size_t n) {
    if (n == kLanes) {
        const __m256i lo = _mm512_cvtepi64_epi32(_mm512_srli_epi64(_mm512_loadu_si512(seeds), 32));
        const __m256i hi = _mm512_cvtepi64_epi32(_mm512_srli_epi64(_mm512_loadu_si512(seeds + 8), 32));
        return _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1);
    }
    alignas(64) std::array<uint32_t, kLanes> upper;
    for (std::size_t i = 0; i < kLanes; ++i) upper[i] = static_cast<uint32_t>(seeds[i < n ? i : 0] >> 32);
    return _mm512_load_si512(upper.data());
}

// Outputs 0 to lastOutput (below Rows - 1, and below kShortTwist) of up to
// N * 16 seeds.
template <int N, int Rows>
TARN_TARGET_AVX512 void prepareShort(const uint64_t* seeds, std::size_t count, int lastOutput, MtState* out) {
    const V multiplier = splat(1812433253u), one = splat(1);
    const int kept = lastOutput + 2;  // initial words 0 to lastOutput + 1
    V head[Rows][N];
    V word[N];
    std::size_t n[N];
    for (int c = 0; c < N; ++c) {
        const std::size_t from = std::min(count, static_cast<std::size_t>(c) * kLanes);
        n[c] = std::min(kLanes, count - from);
        // A register past the seeds (count is above zero) repeats seed 0.
        word[c] = n[c] > 0 ? seedLanes(seeds + from, n[c]) : seedLanes(seeds, 1);
        head[0][c] = word[c];
    }
    V index = splat(0);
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
    // Output k replaces initial word k, which no later output reads.
    for (int k = 0; k <= lastOutput; ++k) {
        index = _mm512_add_epi32(index, one);
        step<N>(word, index, multiplier);
        for (int c = 0; c < N; ++c) head[k][c] = twisted(head[k][c], head[k + 1][c], word[c]);
    }
    for (int c = 0; c < N; ++c)
        if (n[c] > 0) storeFiveBitValues(&head[0][c], N, lastOutput, out + static_cast<std::size_t>(c) * kLanes, n[c]);
}

// Short extents in groups of N registers, the rest in as few as hold it.
template <int N, int Rows>
TARN_TARGET_AVX512 void prepareShortGroups(const uint64_t* seeds, std::size_t count, int lastOutput, MtState* out) {
    constexpr std::size_t group = N * kLanes;
    std::size_t done = 0;
    for (; count - done >= group; done += group) prepareShort<N, Rows>(seeds + done, group, lastOutput, out + done);
    const std::size_t rest = count - done;
    if (rest == 0) return;
    if (rest <= kLanes) return prepareShort<1, Rows>(seeds + done, rest, lastOutput, out + done);
    if (rest <= 2 * kLanes) return prepareShort<2, Rows>(seeds + done, rest, lastOutput, out + done);
    if (N > 4 && rest <= 4 * kLanes) return prepareShort<4, Rows>(seeds + done, rest, lastOutput, out + done);
    prepareShort<N, Rows>(seeds + done, rest, lastOutput, out + done);
}

}  // namespace

TARN_TARGET_AVX512 void prepareMtStatesAvx512(const uint64_t* initialSeeds, std::size_t count, int lastOutput,
                                              MtState* out) {
    lastOutput = std::clamp(lastOutput, 0, kMtOutputs - 1);
    // The kept initial words take Rows * N * 64 bytes of stack: 64 rows of
    // eight registers (32 KB) for the usual few frames, all 228 of two
    // (29 KB) for longer extents below the long twist.
    if (lastOutput + 2 <= kFewRows) return prepareShortGroups<kChains, kFewRows>(initialSeeds, count, lastOutput, out);
    if (lastOutput < kShortTwist) return prepareShortGroups<2, kShortTwist + 1>(initialSeeds, count, lastOutput, out);
    prepareMtStatesAvx2(initialSeeds, count, lastOutput, out);
}

}  // namespace tarn
#pragma GCC diagnostic pop
#endif
