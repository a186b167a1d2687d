// The shuffle-match draws of eight consecutive positions at once, one per
// 32-bit lane, without the list and without data-dependent branches (see
// matchLanes), and the wanted numbers tested with vector compares. A range
// ends with a group that overlaps the one before, not with a scalar tail.
#include "modes/shuffle_matches.hpp"

#if TARN_X86
#include <immintrin.h>

#include <array>
#include <cstring>


namespace tarn {
namespace {

using V = __m256i;

// Entry m: byte l is bit l of m.
constexpr std::array<uint64_t, 256> kFlagBytes = [] {
    std::array<uint64_t, 256> table{};
    for (unsigned m = 0; m < 256; ++m)
        for (unsigned l = 0; l < 8; ++l) table[m] |= uint64_t{(m >> l) & 1} << (8 * l);
    return table;
}();

// floor(w * n / 2^32) in every lane.
TARN_TARGET_AVX2 inline V scaleLanes(V w, V n) {
    const V even = _mm256_srli_epi64(_mm256_mul_epu32(w, n), 32);
    const V odd = _mm256_mul_epu32(_mm256_srli_epi64(w, 32), n);
    return _mm256_blend_epi32(even, odd, 0xAA);
}

// Match flags (one bit per lane) of the eight positions p to p + 7, by the
// steps of ShuffleDraw::drawFastAt: each draw's number is its index raised
// by one for every earlier draw, latest first, whose index it has reached.
// The six draws depend on the indices only, not on each other's numbers, so
// they run side by side. Indices stay below 52, so signed compares are
// exact; "d >= index" is "d > index - 1", and subtracting the all-ones mask
// adds one.
TARN_TARGET_AVX2 int matchLanes(const uint32_t* words, int32_t p, const V* wanted, int wantedCount) {
    V index[kDrawCount];
    V below[kDrawCount];  // index - 1
    for (int j = 0; j < kDrawCount; ++j) {
        const V w = _mm256_loadu_si256(reinterpret_cast<const V*>(words + p + j));
        index[j] = scaleLanes(w, _mm256_set1_epi32(kDrawPool - j));
        below[j] = _mm256_sub_epi32(index[j], _mm256_set1_epi32(1));
    }
    V drawn[kDrawCount];
    for (int j = 0; j < kDrawCount; ++j) {
        V d = index[j];
        for (int k = j - 1; k >= 0; --k) d = _mm256_sub_epi32(d, _mm256_cmpgt_epi32(d, below[k]));
        drawn[j] = d;
    }
    V all = _mm256_set1_epi32(-1);
    for (int k = 0; k < wantedCount; ++k) {
        V found = _mm256_setzero_si256();
        for (int j = 0; j < kDrawCount; ++j) found = _mm256_or_si256(found, _mm256_cmpeq_epi32(drawn[j], wanted[k]));
        all = _mm256_and_si256(all, found);
    }
    return _mm256_movemask_ps(_mm256_castsi256_ps(all));
}

}  // namespace

TARN_TARGET_AVX2 void shuffleMatchesAvx2(const uint32_t* words, int32_t first, int32_t last, const WantedNumbers& wanted,
                                  uint8_t* flags) {
    if (first > last) return;
    if (!wanted.reachable()) {
        for (int32_t p = first; p <= last; ++p) flags[p - first] = 0;
        return;
    }
    V numbers[kDrawCount];
    int count = 0;
    for (int n = 0; n < kDrawPool; ++n)
        if ((wanted.mask() >> n) & 1) numbers[count++] = _mm256_set1_epi32(n);

    // A range shorter than one group is left to the portable loop; a longer
    // one ends with a group that overlaps the one before, so that its words
    // stay within the range's words.
    if (last - first < 7) {
        shuffleMatchesPortable(words, first, last, wanted, flags);
        return;
    }
    for (int32_t p = first;; p += 8) {
        if (last - p < 7) p = last - 7;
        const auto bits = static_cast<unsigned>(matchLanes(words, p, numbers, count));
        // The eight flags as eight bytes in one store.
        std::memcpy(flags + (p - first), &kFlagBytes[bits], sizeof(uint64_t));
        if (p == last - 7) break;
    }
}

}  // namespace tarn

#endif
