// SHA-1 seeds with AVX2: eight messages in the eight 32-bit lanes of a
// register, the registers of kSha1Avx2Chains groups side by side. Only
// message words 5, 9 and 12 differ between the lanes, so the first five
// rounds (words 0 to 4) are run once in scalar code and the other words of
// the block are broadcast.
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

constexpr std::size_t kChains = kSha1Avx2Chains;
constexpr std::size_t kRegisterLanes = kSha1Avx2Lanes / kChains;

struct LaneState {
    V a, b, c, d, e;
};

enum class RoundFunction { Choose, Parity, Majority };

template <RoundFunction F>
TARN_TARGET_AVX2 inline V roundFunction(V b, V c, V d) {
    if constexpr (F == RoundFunction::Choose) return choose(b, c, d);
    if constexpr (F == RoundFunction::Parity) return parity(b, c, d);
    return majority(b, c, d);
}

// Round t of every chain with the round function F; the round constant `k`
// and chain c's schedule word word(c, t) are added.
template <std::size_t Chains, RoundFunction F, class Word>
TARN_TARGET_AVX2 inline void round(LaneState* s, V k, const Word& word, int t) {
    for (std::size_t c = 0; c < Chains; ++c) {
        const V temp = add(add(rotl<5>(s[c].a), roundFunction<F>(s[c].b, s[c].c, s[c].d)), add(s[c].e, add(k, word(c, t))));
        s[c].e = s[c].d;
        s[c].d = s[c].c;
        s[c].c = rotl<30>(s[c].b);
        s[c].b = s[c].a;
        s[c].a = temp;
    }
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

// The first two digest words of Chains registers of messages. One chain's
// rounds depend each on the one before: two chains side by side ran 1.50
// times the seeds a second of one, four 2.05 times, eight (which spill) 1.4
// times.
// Rounds 5 to 79 of Chains registers from the shared state, the schedule
// words from word(c, t).
template <std::size_t Chains, class Word>
TARN_TARGET_AVX2 inline void rounds(const ScalarState& shared, const Word& word, uint32_t* h0, uint32_t* h1) {
    LaneState s[Chains];
    for (std::size_t c = 0; c < Chains; ++c) s[c] = {splat(shared.a), splat(shared.b), splat(shared.c), splat(shared.d), splat(shared.e)};
    const V k0 = splat(kK0), k1 = splat(kK1), k2 = splat(kK2), k3 = splat(kK3);
#pragma GCC unroll 20
    for (int t = kSharedRounds; t < 20; ++t) round<Chains, RoundFunction::Choose>(s, k0, word, t);
#pragma GCC unroll 20
    for (int t = 20; t < 40; ++t) round<Chains, RoundFunction::Parity>(s, k1, word, t);
#pragma GCC unroll 20
    for (int t = 40; t < 60; ++t) round<Chains, RoundFunction::Majority>(s, k2, word, t);
#pragma GCC unroll 20
    for (int t = 60; t < 80; ++t) round<Chains, RoundFunction::Parity>(s, k3, word, t);
    for (std::size_t c = 0; c < Chains; ++c) {
        _mm256_storeu_si256(reinterpret_cast<V*>(h0 + kRegisterLanes * c), add(s[c].a, splat(kH0)));
        _mm256_storeu_si256(reinterpret_cast<V*>(h1 + kRegisterLanes * c), add(s[c].b, splat(kH1)));
    }
}

// The message form's words: the whole schedule made first.
template <std::size_t Chains>
struct ScheduledWords {
    V w[Chains][80];
    TARN_TARGET_AVX2 V operator()(std::size_t c, int t) const { return w[c][t]; }
};

template <std::size_t Chains>
TARN_TARGET_AVX2 void digestWords(const Sha1Block& block, const ScalarState& shared, const LaneWords* lanes, uint32_t* h0,
                                  uint32_t* h1) {
    ScheduledWords<Chains> words;
    for (std::size_t c = 0; c < Chains; ++c) schedule(block, lanes[c], words.w[c]);
    rounds<Chains>(shared, words, h0, h1);
}

// The seeds of n messages (at most Chains registers' lanes) from lane words
// that hold Chains registers' worth.
template <std::size_t Chains>
TARN_TARGET_AVX2 void seedsOf(const Sha1Block& block, const ScalarState& shared, const uint32_t* word5,
                             const uint32_t* word9, const uint32_t* word12, std::size_t n, uint64_t* out) {
    alignas(32) std::array<uint32_t, Chains * kRegisterLanes> h0, h1;
    LaneWords words[Chains];
    for (std::size_t c = 0; c < Chains; ++c) {
        const std::size_t first = kRegisterLanes * c;
        words[c] = {_mm256_loadu_si256(reinterpret_cast<const V*>(word5 + first)), _mm256_loadu_si256(reinterpret_cast<const V*>(word9 + first)), _mm256_loadu_si256(reinterpret_cast<const V*>(word12 + first))};
    }
    digestWords<Chains>(block, shared, words, h0.data(), h1.data());
    for (std::size_t i = 0; i < n; ++i) out[i] = initialSeedFromDigest(h0[i], h1[i]);
}

// The first n of `words`, then word 0 again up to a register's lanes: a
// short register computes the lanes past n and does not keep them.
inline void padLanes(const uint32_t* words, std::size_t n, uint32_t* padded) {
    for (std::size_t i = 0; i < kRegisterLanes; ++i) padded[i] = words[i < n ? i : 0];
}

// The row form's layouts, as in the AVX-512 kernel with eight points a
// block: words 5 and 12, then words 16 to 79 of the expansion of words 5
// and 12 alone, a register each; the lanes past a table's last point repeat
// its block's first. The second row is the lane kernels' own
// (sha1LaneSecondRow).
struct PointBlock {
    V word5, word12;
    V expansion[64];
};

std::size_t pointTableChunks(std::size_t points) {
    return (points + kRegisterLanes - 1) / kRegisterLanes * (sizeof(PointBlock) / sizeof(Sha1RowChunk));
}

TARN_TARGET_AVX2 void pointTable(const Sha1Block&, const uint32_t* word5, const uint32_t* word12, std::size_t points,
                                 Sha1RowChunk* table) {
    auto* blocks = reinterpret_cast<PointBlock*>(table->bytes);
    alignas(32) std::array<uint32_t, kRegisterLanes> w5, w12;
    for (std::size_t first = 0; first < points; first += kRegisterLanes) {
        const std::size_t n = std::min(kRegisterLanes, points - first);
        padLanes(word5 + first, n, w5.data());
        padLanes(word12 + first, n, w12.data());
        // The schedule of a block that holds words 5 and 12 alone.
        V w[80];
        schedule(Sha1Block{}, LaneWords{_mm256_load_si256(reinterpret_cast<const V*>(w5.data())), _mm256_setzero_si256(), _mm256_load_si256(reinterpret_cast<const V*>(w12.data()))}, w);
        PointBlock& b = blocks[first / kRegisterLanes];
        _mm256_store_si256(&b.word5, w[5]);
        _mm256_store_si256(&b.word12, w[12]);
        for (int t = 16; t < 80; ++t) _mm256_store_si256(&b.expansion[t - 16], w[t]);
    }
}

// The row form's words, each made where its round reads it: from 16 on
// one load and one XOR with a broadcast word.
struct RowWords {
    const Sha1Block& block;
    const uint32_t* second;
    const PointBlock* blocks;
    TARN_TARGET_AVX2 V operator()(std::size_t c, int t) const {
        if (t >= 16) return bxor(_mm256_load_si256(&blocks[c].expansion[t - 16]), splat(second[t - 15]));
        if (t == 5) return _mm256_load_si256(&blocks[c].word5);
        if (t == 9) return splat(second[0]);
        if (t == 12) return _mm256_load_si256(&blocks[c].word12);
        return splat(block[static_cast<std::size_t>(t)]);
    }
};

template <std::size_t Chains>
TARN_TARGET_AVX2 void rowSeedsOf(const Sha1Block& block, const ScalarState& shared, const uint32_t* second,
                                 const PointBlock* blocks, std::size_t n, uint64_t* out) {
    alignas(32) std::array<uint32_t, Chains * kRegisterLanes> h0, h1;
    rounds<Chains>(shared, RowWords{block, second, blocks}, h0.data(), h1.data());
    for (std::size_t i = 0; i < n; ++i) out[i] = initialSeedFromDigest(h0[i], h1[i]);
}

TARN_TARGET_AVX2 void rowSeeds(const Sha1Block& block, const Sha1RowChunk* secondChunks, const Sha1RowChunk* table,
                               std::size_t first, std::size_t count, uint64_t* out) {
    const ScalarState shared = sharedRounds(block);
    const auto* second = reinterpret_cast<const uint32_t*>(secondChunks->bytes);
    const PointBlock* blocks = reinterpret_cast<const PointBlock*>(table->bytes) + first / kRegisterLanes;
    std::size_t done = 0;
    for (; count - done >= kSha1Avx2Lanes; done += kSha1Avx2Lanes)
        rowSeedsOf<kChains>(block, shared, second, blocks + done / kRegisterLanes, kSha1Avx2Lanes, out + done);
    for (; done < count; done += kRegisterLanes)
        rowSeedsOf<1>(block, shared, second, blocks + done / kRegisterLanes, std::min(kRegisterLanes, count - done), out + done);
}

static_assert(sizeof(PointBlock) % sizeof(Sha1RowChunk) == 0 && kSha1RowRunAlignmentAtMost % kRegisterLanes == 0);

}  // namespace

constinit const Sha1RowKernel kSha1Avx2Rows{
    "avx2", kRegisterLanes, pointTableChunks, kSha1LaneSecondRowChunks,
    pointTable, sha1LaneSecondRow, rowSeeds};

TARN_TARGET_AVX2 void sha1SeedsAvx2(const Sha1Block& block, const MessageLanes& lanes, std::size_t count, uint64_t* out) {
    const ScalarState shared = sharedRounds(block);
    // Whole groups of every chain, then the rest a register at a time (a
    // short batch pays for the registers it fills, not for every chain).
    std::size_t done = 0;
    for (; count - done >= kSha1Avx2Lanes; done += kSha1Avx2Lanes)
        seedsOf<kChains>(block, shared, lanes.word5 + done, lanes.word9 + done, lanes.word12 + done, kSha1Avx2Lanes, out + done);
    alignas(32) std::array<uint32_t, kRegisterLanes> w5, w9, w12;
    for (; done < count; done += kRegisterLanes) {
        const std::size_t n = std::min(kRegisterLanes, count - done);
        const uint32_t *from5 = lanes.word5 + done, *from9 = lanes.word9 + done, *from12 = lanes.word12 + done;
        if (n < kRegisterLanes) {
            padLanes(from5, n, w5.data());
            padLanes(from9, n, w9.data());
            padLanes(from12, n, w12.data());
            from5 = w5.data();
            from9 = w9.data();
            from12 = w12.data();
        }
        seedsOf<1>(block, shared, from5, from9, from12, n, out + done);
    }
}

}  // namespace tarn
#endif
