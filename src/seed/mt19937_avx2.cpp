// MT19937 preparation with AVX2: eight seeds in the lanes of a register and
// several registers in flight.
//
// The initialisation is a chain of dependent multiplies per seed (shift, xor,
// multiply, add: about six cycles a step), so one register of eight chains
// waits on latency; kChains registers stepped together fill those cycles.
// For the usual extents (last output below 227) the twist of output k reads
// only initial words k, k + 1 and k + 397, so the chain is run without
// storing its words: words 0 to lastOutput + 1 are kept, and output k is
// twisted as soon as word k + 397 comes out. The outputs are handed to the
// states eight words at a time, transposed from lanes into one store per
// seed, with their five-bit values.
// Longer extents keep all 624 words of one register and twist in place.
#include "seed/mt19937_avx2.hpp"

#if TARN_X86
#include <immintrin.h>

#include <algorithm>
#include <array>

#include "seed/mt19937.hpp"
#include "seed/mt19937_lanes_avx2.hpp"

namespace tarn {
namespace {

using mt_avx2::fiveBits;
using mt_avx2::nextWord;
using mt_avx2::splat;
using mt_avx2::twisted;
using mt_avx2::V;
constexpr int kLanes = static_cast<int>(kMtAvx2Lanes);
// Registers stepped together. Four cover the chain's latency on paper, but
// eight keep the multiplier busier: 37 M seeds/s against 26 M for the first
// eleven outputs, in one run on a Zen 3 class core; one register gave 10 M.
constexpr int kChains = 8;
// Outputs below this twist from initial words only.
constexpr int kShortTwist = 227;
// Initial words kept per register for the usual extents (outputs 0 to 62).
constexpr int kFewRows = 64;

// Upper halves of seeds[0..n) in lanes; lanes past n repeat seed 0 and are
// computed but not kept.
TARN_TARGET_AVX2 V seedLanes(const uint64_t* seeds, std::size_t n) {
    alignas(32) std::array<uint32_t, kMtAvx2Lanes> upper;
    for (std::size_t i = 0; i < kMtAvx2Lanes; ++i) upper[i] = static_cast<uint32_t>(seeds[i < n ? i : 0] >> 32);
    return _mm256_load_si256(reinterpret_cast<const V*>(upper.data()));
}

// Stores the five-bit value of twisted word k of every kept lane.
TARN_TARGET_AVX2 inline void storeOutput(V word, int k, MtState* out, std::size_t n) {
    alignas(32) std::array<uint32_t, kMtAvx2Lanes> f;
    _mm256_store_si256(reinterpret_cast<V*>(f.data()), fiveBits(word));
    for (std::size_t i = 0; i < n; ++i) out[i].storeFiveBits(k, f[i]);
}

// r[j] lane i to t[i] lane j, for eight registers.
TARN_TARGET_AVX2 inline void transpose(const V* r, V* t) {
    V a[8], b[8];
    for (int j = 0; j < 8; j += 2) {
        a[j] = _mm256_unpacklo_epi32(r[j], r[j + 1]);
        a[j + 1] = _mm256_unpackhi_epi32(r[j], r[j + 1]);
    }
    for (int j = 0; j < 8; j += 4) {
        b[j] = _mm256_unpacklo_epi64(a[j], a[j + 2]);
        b[j + 1] = _mm256_unpackhi_epi64(a[j], a[j + 2]);
        b[j + 2] = _mm256_unpacklo_epi64(a[j + 1], a[j + 3]);
        b[j + 3] = _mm256_unpackhi_epi64(a[j + 1], a[j + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        t[i] = _mm256_permute2x128_si256(b[i], b[i + 4], 0x20);
        t[i + 4] = _mm256_permute2x128_si256(b[i], b[i + 4], 0x31);
    }
}

// Stores the five-bit values of twisted words 0 to lastOutput of one
// register's kept lanes, word k in rows[k * stride]. Eight words at a time
// are transposed so that each lane takes their values with one store; the
// last few go lane by lane.
TARN_TARGET_AVX2 void storeOutputs(const V* rows, std::size_t stride, int lastOutput, MtState* out, std::size_t n) {
    // The low byte of each 32-bit value, gathered into the first eight bytes.
    const V lowBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                        0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const V halves = _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1);
    int k = 0;
    for (; k + 7 <= lastOutput; k += 8) {
        V r[8], t[8];
        for (int j = 0; j < 8; ++j) r[j] = rows[static_cast<std::size_t>(k + j) * stride];
        transpose(r, t);
        for (std::size_t i = 0; i < n; ++i) {
            const V bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(fiveBits(t[i]), lowBytes), halves);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out[i].fiveBitStore() + k), _mm256_castsi256_si128(bytes));
        }
    }
    for (; k <= lastOutput; ++k) storeOutput(rows[static_cast<std::size_t>(k) * stride], k, out, n);
}

// Outputs 0 to lastOutput (below Rows - 1, and below kShortTwist) of up to
// N * 8 seeds, N registers stepped together; Rows initial words of each
// register are kept.
template <int N, int Rows>
TARN_TARGET_AVX2 void prepareShort(const uint64_t* seeds, std::size_t count, int lastOutput, MtState* out) {
    const V multiplier = splat(1812433253u), one = splat(1);
    const int kept = lastOutput + 2;  // initial words 0 to lastOutput + 1
    V head[Rows][N];
    V word[N];
    std::size_t n[N];
    for (int c = 0; c < N; ++c) {
        const std::size_t from = std::min(count, static_cast<std::size_t>(c) * kMtAvx2Lanes);
        n[c] = std::min(kMtAvx2Lanes, count - from);
        word[c] = seedLanes(seeds + from, n[c] > 0 ? n[c] : 1);
        head[0][c] = word[c];
    }
    V index = splat(0);
    int i = 1;
    for (; i < kept; ++i) {
        index = _mm256_add_epi32(index, one);
        for (int c = 0; c < N; ++c) head[i][c] = word[c] = nextWord(word[c], index, multiplier);
    }
    for (; i < 397; ++i) {
        index = _mm256_add_epi32(index, one);
        for (int c = 0; c < N; ++c) word[c] = nextWord(word[c], index, multiplier);
    }
    // Output k replaces initial word k, which no later output reads.
    for (int k = 0; k <= lastOutput; ++k, ++i) {
        index = _mm256_add_epi32(index, one);
        for (int c = 0; c < N; ++c) {
            word[c] = nextWord(word[c], index, multiplier);
            head[k][c] = twisted(head[k][c], head[k + 1][c], word[c]);
        }
    }
    for (int c = 0; c < N; ++c) storeOutputs(&head[0][c], N, lastOutput, out + c * kLanes, n[c]);
    for (std::size_t s = 0; s < count; ++s) out[s].setLastOutput(lastOutput);
}

// Words of eight generators per register, word i of register c in
// words[i][c].
template <int N>
struct LaneWords {
    V words[kMtOutputs][N];
};

// Outputs 0 to lastOutput (any extent) of up to N * 8 seeds: all 624 words,
// twisted in place in ascending order, so that from output 227 on the twist
// reads words already twisted.
template <int N>
TARN_TARGET_AVX2 void prepareLong(const uint64_t* seeds, std::size_t count, int lastOutput, MtState* out) {
    const V multiplier = splat(1812433253u), one = splat(1);
    LaneWords<N> lanes;
    std::size_t n[N];
    for (int c = 0; c < N; ++c) {
        const std::size_t from = std::min(count, static_cast<std::size_t>(c) * kMtAvx2Lanes);
        n[c] = std::min(kMtAvx2Lanes, count - from);
        lanes.words[0][c] = seedLanes(seeds + from, n[c] > 0 ? n[c] : 1);
    }
    V index = splat(0);
    for (int i = 1; i < kMtOutputs; ++i) {
        index = _mm256_add_epi32(index, one);
        for (int c = 0; c < N; ++c) lanes.words[i][c] = nextWord(lanes.words[i - 1][c], index, multiplier);
    }
    for (int k = 0; k <= lastOutput; ++k) {
        for (int c = 0; c < N; ++c) {
            V& w = lanes.words[k][c];
            w = twisted(w, lanes.words[(k + 1) % kMtOutputs][c], lanes.words[(k + 397) % kMtOutputs][c]);
        }
    }
    for (int c = 0; c < N; ++c) storeOutputs(&lanes.words[0][c], N, lastOutput, out + c * kLanes, n[c]);
    for (std::size_t s = 0; s < count; ++s) out[s].setLastOutput(lastOutput);
}

// prepareShort<N, Rows> for the fewest registers N that hold `count` seeds.
template <int N, int Rows>
TARN_TARGET_AVX2 void shortRest(const uint64_t* seeds, std::size_t count, int lastOutput, MtState* out) {
    if constexpr (N > 1) {
        if (count <= static_cast<std::size_t>(N - 1) * kMtAvx2Lanes)
            return shortRest<N - 1, Rows>(seeds, count, lastOutput, out);
    }
    prepareShort<N, Rows>(seeds, count, lastOutput, out);
}

// Short extents in groups of N registers, the rest in as few as hold it.
template <int N, int Rows>
TARN_TARGET_AVX2 void prepareShortGroups(const uint64_t* seeds, std::size_t count, int lastOutput, MtState* out) {
    constexpr std::size_t group = N * kMtAvx2Lanes;
    std::size_t done = 0;
    for (; count - done >= group; done += group) prepareShort<N, Rows>(seeds + done, group, lastOutput, out + done);
    if (done < count) shortRest<N, Rows>(seeds + done, count - done, lastOutput, out + done);
}

}  // namespace

TARN_TARGET_AVX2 void prepareMtStatesAvx2(const uint64_t* initialSeeds, std::size_t count, int lastOutput, MtState* out) {
    lastOutput = std::clamp(lastOutput, 0, kMtOutputs - 1);
    if (lastOutput >= kShortTwist) {
        // One register at a time: its 624 words take 20 KB of stack.
        for (std::size_t done = 0; done < count; done += kMtAvx2Lanes)
            prepareLong<1>(initialSeeds + done, std::min(kMtAvx2Lanes, count - done), lastOutput, out + done);
        return;
    }
    // The kept initial words take Rows * N * 32 bytes of stack: the usual few
    // frames keep 64 rows of eight registers (16 KB), longer extents all 228
    // rows of four (29 KB).
    if (lastOutput + 2 <= kFewRows) {
        prepareShortGroups<kChains, kFewRows>(initialSeeds, count, lastOutput, out);
    } else {
        prepareShortGroups<kChains / 2, kShortTwist + 1>(initialSeeds, count, lastOutput, out);
    }
}

}  // namespace tarn
#endif
