// SHA-1 seeds with the x86 SHA extensions. One register holds the working
// words A to D (A in the top lane), four rounds per instruction; several
// messages run side by side so that one message's rounds fill the latency of
// another's. The first four rounds read words 0 to 3 only and are shared;
// the messages differ in words 5, 9 and 12.
#include "seed/sha1_kernels.hpp"

#if TARN_X86
#include <immintrin.h>

#include <algorithm>
#include <array>

#include "seed/message.hpp"  // initialSeedFromDigest


namespace tarn {
namespace {

constexpr uint32_t kH0 = 0x67452301, kH1 = 0xEFCDAB89, kH2 = 0x98BADCFE, kH3 = 0x10325476, kH4 = 0xC3D2E1F0;
constexpr int kGroups = 20;  // of four rounds each

using V = __m128i;

// Four schedule words, the earliest in the top lane as the instructions want.
TARN_TARGET_SHA inline V words(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
    return _mm_set_epi32(static_cast<int>(w0), static_cast<int>(w1), static_cast<int>(w2), static_cast<int>(w3));
}

// The parts of the computation that are the same for every message.
struct Shared {
    V initial;      // A to D before round 0
    V afterGroup0;  // A to D after rounds 0 to 3
    V words0to3;
};

TARN_TARGET_SHA Shared sharedPart(const Sha1Block& b) {
    Shared s;
    s.initial = words(kH0, kH1, kH2, kH3);
    s.words0to3 = words(b[0], b[1], b[2], b[3]);
    const V e0 = _mm_add_epi32(words(kH4, 0, 0, 0), s.words0to3);
    s.afterGroup0 = _mm_sha1rnds4_epu32(s.initial, e0, 0);
    return s;
}

// The first four schedule registers of the message with lane word i; the
// others are made from them as the rounds go (see groups()).
TARN_TARGET_SHA void firstWords(const Sha1Block& b, const Shared& s, const MessageLanes& lanes, std::size_t i, V* m) {
    m[0] = s.words0to3;
    m[1] = words(b[4], lanes.word5[i], b[6], b[7]);
    m[2] = words(b[8], lanes.word9[i], b[10], b[11]);
    m[3] = words(lanes.word12[i], b[13], b[14], b[15]);
}

struct Lane {
    V abcd, previous;
};

// Groups first to last - 1 with the round function F, for every lane. Each
// lane keeps its last four schedule registers in `m`, group g's in m[g % 4]:
// a group's words are made from the four before them just before its
// rounds, so the schedule's instructions fill the rounds' latency (the
// whole schedule made first ran at 0.84 times the seeds a second).
template <int F, std::size_t Streams>
TARN_TARGET_SHA inline void groups(int first, int last, Lane* lanes, V (*m)[4]) {
#pragma GCC unroll 5
    for (int g = first; g < last; ++g) {
        for (std::size_t i = 0; i < Streams; ++i) {
            V* w = m[i];
            if (g >= 4) {
                w[g & 3] = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w[g & 3], w[(g + 1) & 3]), w[(g + 2) & 3]),
                                              w[(g + 3) & 3]);
            }
            const V e = _mm_sha1nexte_epu32(lanes[i].previous, w[g & 3]);
            lanes[i].previous = lanes[i].abcd;
            lanes[i].abcd = _mm_sha1rnds4_epu32(lanes[i].abcd, e, F);
        }
    }
}

}  // namespace

template <std::size_t Streams>
TARN_TARGET_SHA void sha1SeedsShaNiStreams(const Sha1Block& block, const MessageLanes& words, std::size_t count,
                                           uint64_t* out) {
    constexpr std::size_t kLanes = Streams;
    const Shared shared = sharedPart(block);
    V m[kLanes][4];
    Lane lanes[kLanes];
    for (std::size_t done = 0; done < count; done += kLanes) {
        // A short last group repeats its first message in the lanes past n,
        // runs all lanes and keeps the ones asked for.
        const std::size_t n = std::min(kLanes, count - done);
        for (std::size_t i = 0; i < kLanes; ++i) {
            firstWords(block, shared, words, done + (i < n ? i : 0), m[i]);
            lanes[i] = {shared.afterGroup0, shared.initial};
        }
        groups<0, Streams>(1, 5, lanes, m);
        groups<1, Streams>(5, 10, lanes, m);
        groups<2, Streams>(10, 15, lanes, m);
        groups<3, Streams>(15, 20, lanes, m);
        for (std::size_t i = 0; i < n; ++i) {
            const auto h0 = static_cast<uint32_t>(_mm_extract_epi32(lanes[i].abcd, 3)) + kH0;
            const auto h1 = static_cast<uint32_t>(_mm_extract_epi32(lanes[i].abcd, 2)) + kH1;
            out[done + i] = initialSeedFromDigest(h0, h1);
        }
    }
}

template void sha1SeedsShaNiStreams<2>(const Sha1Block&, const MessageLanes&, std::size_t, uint64_t*);
template void sha1SeedsShaNiStreams<4>(const Sha1Block&, const MessageLanes&, std::size_t, uint64_t*);
template void sha1SeedsShaNiStreams<8>(const Sha1Block&, const MessageLanes&, std::size_t, uint64_t*);

TARN_TARGET_SHA void sha1SeedsShaNi(const Sha1Block& block, const MessageLanes& words, std::size_t count, uint64_t* out) {
    sha1SeedsShaNiStreams<kSha1ShaNiLanes>(block, words, count, out);
}

}  // namespace tarn
#endif
