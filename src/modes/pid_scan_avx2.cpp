// The personality listing eight positions at a time, one loop per rule and
// option so that the loop carries no tests of them. Each rule is a few
// lane operations: rule 1 subtracts one except from zero, rule 3 inverts bit
// 16 and sets bit 31 to bit 0, the top-bit rule replaces bit 31; the rare
// test is a zero test of bits 3 to 15 of (v >> 16) ^ v ^ idA ^ idB. The
// nature test becomes an unsigned range test of the next word: the index of
// x is n exactly when ceil(n * 2^32 / 25) <= x < ceil((n + 1) * 2^32 / 25).
#include "modes/pid_scan.hpp"

#if TARN_X86
#include <immintrin.h>

#include <array>

namespace tarn {
namespace {

using V = __m256i;

TARN_TARGET_AVX2 inline V splat(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
TARN_TARGET_AVX2 inline V load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }

// The words whose nature index is n: lowest and highest, or an empty range.
struct NatureRange {
    uint32_t lowest, highest;
};

// ceil(k * 2^32 / 25) for k = 0 to 25, worked out at compile time: in the
// 32-bit build the 64-bit arithmetic took half the scan's time per seed.
constexpr std::array<uint64_t, 26> kNatureBounds = [] {
    std::array<uint64_t, 26> bounds{};
    for (std::size_t k = 0; k < bounds.size(); ++k) bounds[k] = (uint64_t{k} * (uint64_t{1} << 32) + 24) / 25;
    return bounds;
}();

constexpr NatureRange natureRange(int32_t n) {
    if (n < 0 || n > 24) return {1, 0};
    const auto k = static_cast<std::size_t>(n);
    return {static_cast<uint32_t>(kNatureBounds[k]), static_cast<uint32_t>(kNatureBounds[k + 1] - 1)};
}
static_assert(natureRange(0).lowest == 0 && natureRange(24).highest == 0xFFFFFFFFu);

// The scan's constants in registers.
struct PidLanes {
    V ids, natureLow, natureHigh;
};

// Bit i set when position m + i passes, for rule Rule, with or without the
// top-bit rule and the nature test.
template <int Rule, bool TopBit, bool Nature>
TARN_TARGET_AVX2 inline unsigned passing(const uint32_t* words, int32_t m, const PidLanes& c) {
    const V x = load(words + m);
    V v = x;
    if constexpr (Rule == 1) {
        v = _mm256_andnot_si256(_mm256_cmpeq_epi32(x, _mm256_setzero_si256()), _mm256_sub_epi32(x, splat(1)));
    } else if constexpr (Rule == 3) {
        v = _mm256_xor_si256(_mm256_xor_si256(x, splat(0x10000u)),
                             _mm256_slli_epi32(_mm256_xor_si256(_mm256_srli_epi32(x, 31), x), 31));
    }
    if constexpr (TopBit)
        v = _mm256_or_si256(_mm256_and_si256(v, splat(0x7FFFFFFFu)), _mm256_slli_epi32(_mm256_xor_si256(v, c.ids), 31));
    const V t = _mm256_and_si256(_mm256_xor_si256(_mm256_xor_si256(_mm256_srli_epi32(v, 16), v), c.ids), splat(0xFFF8u));
    V pass = _mm256_cmpeq_epi32(t, _mm256_setzero_si256());
    if constexpr (Nature) {
        const V next = load(words + m + 1);
        const V above = _mm256_cmpeq_epi32(_mm256_max_epu32(next, c.natureLow), next);
        const V below = _mm256_cmpeq_epi32(_mm256_min_epu32(next, c.natureHigh), next);
        pass = _mm256_and_si256(pass, _mm256_and_si256(above, below));
    }
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(pass)));
}

// The range (at least eight positions) in registers of eight; the rest as
// the last eight positions of the range, without the ones already done.
template <int Rule, bool TopBit, bool Nature>
TARN_TARGET_AVX2 std::size_t scanRange(const uint32_t* words, int32_t first, int32_t last, const PidLanes& c,
                                       int32_t* out) {
    std::size_t n = 0;
    const auto keep = [&](int32_t m, unsigned bits) {
        for (; bits != 0; bits &= bits - 1) out[n++] = m + __builtin_ctz(bits);
    };
    int32_t m = first;
    for (; last - m >= 7; m += 8) keep(m, passing<Rule, TopBit, Nature>(words, m, c));
    if (m <= last) keep(last - 7, passing<Rule, TopBit, Nature>(words, last - 7, c) & (~0u << (m - (last - 7))));
    return n;
}

template <int Rule, bool TopBit>
TARN_TARGET_AVX2 std::size_t scanRange(const uint32_t* words, int32_t first, int32_t last, bool nature,
                                       const PidLanes& c, int32_t* out) {
    return nature ? scanRange<Rule, TopBit, true>(words, first, last, c, out)
                  : scanRange<Rule, TopBit, false>(words, first, last, c, out);
}

template <int Rule>
TARN_TARGET_AVX2 std::size_t scanRange(const uint32_t* words, int32_t first, int32_t last, bool topBit, bool nature,
                                       const PidLanes& c, int32_t* out) {
    return topBit ? scanRange<Rule, true>(words, first, last, nature, c, out)
                  : scanRange<Rule, false>(words, first, last, nature, c, out);
}

}  // namespace

TARN_TARGET_AVX2 std::size_t scanPidsAvx2(const uint32_t* words, int32_t first, int32_t last, const PidScan& scan,
                                          int32_t* out) {
    if (first > last) return 0;
    if (last - first < 7) return scanPidsPortable(words, first, last, scan, out);
    const NatureRange nature = natureRange(scan.wantedNature);
    const PidLanes c{splat(scan.rule.ids()), splat(nature.lowest), splat(nature.highest)};
    const bool topBit = scan.rule.topBitRule();
    switch (scan.rule.rule()) {
        case 1: return scanRange<1>(words, first, last, topBit, scan.natureTest, c, out);
        case 2: return scanRange<2>(words, first, last, topBit, scan.natureTest, c, out);
        case 3: return scanRange<3>(words, first, last, topBit, scan.natureTest, c, out);
        default: return 0;  // other rules form no value, as the plain rule says
    }
}

}  // namespace tarn
#endif
