// SHA-1 seeds with AVX2: eight messages in the eight 32-bit lanes of a
// register. Only message words 5, 9 and 12 differ between the lanes, so the
// first five rounds (words 0 to 4) are run once in scalar code and the other
// words of the block are broadcast.
#include "seed/sha1_kernels.hpp"

#if TARN_X86
#include <immintrin.h>

#include <algorithm>
#include <array>

#include "seed/message.hpp"  // initialSeedFromDigest


namespace tarn {
namespace {

constexpr uint32_t kH0 = 0x67452301, kH1 = 0xEFCDAB89, kH2 = 0x98BADCFE, kH3 = 0x10325476, kH4 = 0xC3D2E1F0;
constexpr uint32_t kK0 = 0x5A827999, kK1 = 0x6ED9EBA1, kK2 = 0x8F1BBCDC, kK3 = 0xCA62C1D6;
constexpr int kSharedRounds = 5;  // rounds 0 to 4 read only words 0 to 4

constexpr uint32_t rotl32(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

struct ScalarState {
    uint32_t a, b, c, d, e;
};

// Rounds 0 to 4 from the initial values: the same for every lane.
ScalarState sharedRounds(const Sha1Block& block) {
    ScalarState s{kH0, kH1, kH2, kH3, kH4};
    for (int t = 0; t < kSharedRounds; ++t) {
        const uint32_t f = (s.b & s.c) | (~s.b & s.d);
        const uint32_t temp = rotl32(s.a, 5) + f + s.e + kK0 + block[t];
        s = {temp, s.a, rotl32(s.b, 30), s.c, s.d};
    }
    return s;
}

using V = __m256i;

TARN_TARGET_AVX2 inline V add(V x, V y) { return _mm256_add_epi32(x, y); }
TARN_TARGET_AVX2 inline V bxor(V x, V y) { return _mm256_xor_si256(x, y); }
TARN_TARGET_AVX2 inline V splat(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
template <int N>
TARN_TARGET_AVX2 inline V rotl(V x) {
    return _mm256_or_si256(_mm256_slli_epi32(x, N), _mm256_srli_epi32(x, 32 - N));
}

TARN_TARGET_AVX2 inline V choose(V b, V c, V d) { return bxor(d, _mm256_and_si256(b, bxor(c, d))); }
TARN_TARGET_AVX2 inline V parity(V b, V c, V d) { return bxor(b, bxor(c, d)); }
TARN_TARGET_AVX2 inline V majority(V b, V c, V d) {
    return _mm256_or_si256(_mm256_and_si256(b, c), _mm256_and_si256(d, _mm256_or_si256(b, c)));
}

struct LaneState {
    V a, b, c, d, e;
};

// One round; `kw` is the round constant plus the schedule word.
TARN_TARGET_AVX2 inline void round(LaneState& s, V f, V kw) {
    const V temp = add(add(rotl<5>(s.a), f), add(s.e, kw));
    s.e = s.d;
    s.d = s.c;
    s.c = rotl<30>(s.b);
    s.b = s.a;
    s.a = temp;
}

// The words in which the eight messages of one register differ.
struct LaneWords {
    V word5, word9, word12;
};

// The schedule words 0 to 79 of eight messages.
TARN_TARGET_AVX2 void schedule(const Sha1Block& block, const LaneWords& lanes, V* w) {
    for (int t = 0; t < 16; ++t) w[t] = splat(block[t]);
    w[5] = lanes.word5;
    w[9] = lanes.word9;
    w[12] = lanes.word12;
    for (int t = 16; t < 80; ++t) w[t] = rotl<1>(bxor(bxor(w[t - 3], w[t - 8]), bxor(w[t - 14], w[t - 16])));
}

// The first two digest words of eight messages.
TARN_TARGET_AVX2 void digestWords(const Sha1Block& block, const ScalarState& shared, const LaneWords& lanes, uint32_t* h0,
                           uint32_t* h1) {
    V w[80];
    schedule(block, lanes, w);
    LaneState s{splat(shared.a), splat(shared.b), splat(shared.c), splat(shared.d), splat(shared.e)};
    const V k0 = splat(kK0), k1 = splat(kK1), k2 = splat(kK2), k3 = splat(kK3);
    for (int t = kSharedRounds; t < 20; ++t) round(s, choose(s.b, s.c, s.d), add(k0, w[t]));
    for (int t = 20; t < 40; ++t) round(s, parity(s.b, s.c, s.d), add(k1, w[t]));
    for (int t = 40; t < 60; ++t) round(s, majority(s.b, s.c, s.d), add(k2, w[t]));
    for (int t = 60; t < 80; ++t) round(s, parity(s.b, s.c, s.d), add(k3, w[t]));
    _mm256_storeu_si256(reinterpret_cast<V*>(h0), add(s.a, splat(kH0)));
    _mm256_storeu_si256(reinterpret_cast<V*>(h1), add(s.b, splat(kH1)));
}

// The first n of `words` in lanes 0 to n - 1; a short group repeats word 0
// in the lanes past n, which are computed and not kept.
TARN_TARGET_AVX2 V laneWords(const uint32_t* words, std::size_t n) {
    if (n == kSha1Avx2Lanes) return _mm256_loadu_si256(reinterpret_cast<const V*>(words));
    alignas(32) std::array<uint32_t, kSha1Avx2Lanes> padded;
    for (std::size_t i = 0; i < kSha1Avx2Lanes; ++i) padded[i] = words[i < n ? i : 0];
    return _mm256_load_si256(reinterpret_cast<const V*>(padded.data()));
}

}  // namespace

TARN_TARGET_AVX2 void sha1SeedsAvx2(const Sha1Block& block, const MessageLanes& lanes, std::size_t count, uint64_t* out) {
    const ScalarState shared = sharedRounds(block);
    alignas(32) std::array<uint32_t, kSha1Avx2Lanes> h0, h1;
    for (std::size_t done = 0; done < count; done += kSha1Avx2Lanes) {
        // A short last group runs all lanes and keeps the ones asked for.
        const std::size_t n = std::min(kSha1Avx2Lanes, count - done);
        const LaneWords words{laneWords(lanes.word5 + done, n), laneWords(lanes.word9 + done, n),
                              laneWords(lanes.word12 + done, n)};
        digestWords(block, shared, words, h0.data(), h1.data());
        for (std::size_t i = 0; i < n; ++i) out[done + i] = initialSeedFromDigest(h0[i], h1[i]);
    }
}

}  // namespace tarn
#endif
