// The initialisation of MT19937 is a chain of 624 dependent multiplies per
// seed; eight seeds side by side in AVX2 lanes run eight chains for the
// latency of one. The words are kept lane-interleaved while they are made
// and twisted, and only the twisted words a reader needs are copied out.
#include "seed/mt19937_avx2.hpp"

#if TARN_X86
#include <immintrin.h>

#include <algorithm>
#include <array>

#include "seed/mt19937.hpp"


namespace tarn {
namespace {

using V = __m256i;

TARN_TARGET_AVX2 inline V splat(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }

// Words of eight generators, word i of every lane in words[i].
struct LaneWords {
    V words[kMtOutputs];
};

TARN_TARGET_AVX2 void initialise(V seeds, int count, LaneWords& w) {
    const V multiplier = splat(1812433253u);
    V index = splat(0);
    const V one = splat(1);
    w.words[0] = seeds;
    for (int i = 1; i < count; ++i) {
        index = _mm256_add_epi32(index, one);
        const V prev = w.words[i - 1];
        w.words[i] = _mm256_add_epi32(_mm256_mullo_epi32(multiplier, _mm256_xor_si256(prev, _mm256_srli_epi32(prev, 30))), index);
    }
}

// The generation step in place for words 0 to lastOutput, in ascending order.
TARN_TARGET_AVX2 void twist(int lastOutput, LaneWords& w) {
    const V upperBit = splat(0x80000000u), lowerBits = splat(0x7FFFFFFFu), matrix = splat(0x9908B0DFu), one = splat(1);
    for (int k = 0; k <= lastOutput; ++k) {
        const V y = _mm256_or_si256(_mm256_and_si256(w.words[k], upperBit),
                                    _mm256_and_si256(w.words[(k + 1) % kMtOutputs], lowerBits));
        const V odd = _mm256_cmpeq_epi32(_mm256_and_si256(y, one), one);
        w.words[k] = _mm256_xor_si256(_mm256_xor_si256(w.words[(k + 397) % kMtOutputs], _mm256_srli_epi32(y, 1)),
                                      _mm256_and_si256(odd, matrix));
    }
}

}  // namespace

TARN_TARGET_AVX2 void prepareMtStatesAvx2(const uint64_t* initialSeeds, std::size_t count, int lastOutput, MtState* out) {
    lastOutput = std::clamp(lastOutput, 0, kMtOutputs - 1);
    const int initCount = lastOutput < 227 ? lastOutput + 398 : kMtOutputs;
    LaneWords lanes;
    for (std::size_t done = 0; done < count; done += kMtAvx2Lanes) {
        const std::size_t n = std::min(kMtAvx2Lanes, count - done);
        // A short last group repeats its first seed in the unused lanes.
        alignas(32) std::array<uint32_t, kMtAvx2Lanes> seeds;
        for (std::size_t i = 0; i < kMtAvx2Lanes; ++i) {
            seeds[i] = static_cast<uint32_t>(initialSeeds[done + (i < n ? i : 0)] >> 32);
        }
        initialise(_mm256_load_si256(reinterpret_cast<const V*>(seeds.data())), initCount, lanes);
        twist(lastOutput, lanes);
        for (int k = 0; k <= lastOutput; ++k) {
            alignas(32) std::array<uint32_t, kMtAvx2Lanes> word;
            _mm256_store_si256(reinterpret_cast<V*>(word.data()), lanes.words[k]);
            for (std::size_t i = 0; i < n; ++i) out[done + i].words_[static_cast<std::size_t>(k)] = word[i];
        }
        for (std::size_t i = 0; i < n; ++i) out[done + i].lastOutput_ = lastOutput;
    }
}

}  // namespace tarn
#endif
