// MT19937 preparation with AVX-512: sixteen seeds in the lanes of a
// register, eight registers stepped together (the driver's batch of 128).
//
// As the AVX2 form: for outputs below 227 the chain runs without storing
// its words but the first lastOutput + 2, and output k is twisted as soon as
// initial word k + 397 comes out. Twice the lanes per multiply, and the
// twist takes one ternary-logic merge and a masked xor. The outputs are
// handed to the states by the AVX2 form's transposing store, one half of
// the lanes at a time. Longer extents, which need the whole state, go to the
// AVX2 form.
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

namespace tarn {
namespace {

using V = __m512i;
constexpr std::size_t kLanes = kMtAvx512Lanes;
// Eight registers of sixteen chains cover the chain's latency (shift, xor,
// multiply, add) and make the driver's batch of 128 in one group; four ran
// the chain at 20 ns a seed against 13, in one run on a Zen 4 class core.
constexpr int kChains = 8;
constexpr int kShortTwist = 227;
// Initial words kept per register for the usual extents (outputs 0 to 62).
constexpr int kFewRows = 64;

TARN_TARGET_AVX512 inline V splat(uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }

// One step of every chain.
template <int N>
TARN_TARGET_AVX512 inline void step(V (&word)[N], V index, V multiplier) {
    for (int c = 0; c < N; ++c)
        word[c] = _mm512_add_epi32(_mm512_mullo_epi32(multiplier, _mm512_xor_si512(word[c], _mm512_srli_epi32(word[c], 30))), index);
}

// Twisted word from initial words k (`w`), k + 1 (`next`) and k + 397 (`far`).
TARN_TARGET_AVX512 inline V twisted(V w, V next, V far) {
    // Bit 31 of w, bits 0 to 30 of next.
    const V y = _mm512_ternarylogic_epi32(w, next, splat(0x80000000u), 0xE4);
    const __mmask16 odd = _mm512_test_epi32_mask(y, splat(1));
    const V x = _mm512_xor_si512(far, _mm512_srli_epi32(y, 1));
    return _mm512_mask_xor_epi32(x, odd, x, splat(0x9908B0DFu));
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
    // Each register's outputs, lane-major, then handed over in two halves.
    alignas(64) uint32_t rows[Rows][kLanes];
    for (int c = 0; c < N; ++c) {
        if (n[c] == 0) continue;
        for (int k = 0; k <= lastOutput; ++k) _mm512_store_si512(rows[k], head[k][c]);
        MtState* states = out + static_cast<std::size_t>(c) * kLanes;
        const std::size_t low = std::min<std::size_t>(n[c], 8);
        storeMtOutputsAvx2(&rows[0][0], kLanes, lastOutput, states, low);
        if (n[c] > 8) storeMtOutputsAvx2(&rows[0][8], kLanes, lastOutput, states + 8, n[c] - 8);
    }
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
