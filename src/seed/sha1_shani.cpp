// SHA-1 seeds with the x86 SHA extensions. One register holds the working
// words A to D (A in the top lane), four rounds per instruction; several
// messages run side by side so that one message's rounds fill the latency of
// another's. The first four rounds read words 0 to 3 only and are shared.
#include "seed/sha1_kernels.hpp"

#if TARN_X86
#include <immintrin.h>

#include <algorithm>
#include <array>

#include "seed/message.hpp"

#define TARN_SHANI __attribute__((target("sha,sse4.1")))

namespace tarn {
namespace {

constexpr uint32_t kH0 = 0x67452301, kH1 = 0xEFCDAB89, kH2 = 0x98BADCFE, kH3 = 0x10325476, kH4 = 0xC3D2E1F0;
constexpr int kGroups = 20;  // of four rounds each
constexpr std::size_t kLanes = kSha1ShaNiLanes;

using V = __m128i;

// Four schedule words, the earliest in the top lane as the instructions want.
TARN_SHANI inline V words(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
    return _mm_set_epi32(static_cast<int>(w0), static_cast<int>(w1), static_cast<int>(w2), static_cast<int>(w3));
}

// The parts of the computation that are the same for every Timer0 value.
struct Shared {
    V initial;      // A to D before round 0
    V afterGroup0;  // A to D after rounds 0 to 3
    V words8to11, words12to15;
    uint32_t w4, w6, w7;
};

TARN_SHANI Shared sharedPart(const Sha1Block& b) {
    Shared s;
    s.initial = words(kH0, kH1, kH2, kH3);
    const V e0 = _mm_add_epi32(words(kH4, 0, 0, 0), words(b[0], b[1], b[2], b[3]));
    s.afterGroup0 = _mm_sha1rnds4_epu32(s.initial, e0, 0);
    s.words8to11 = words(b[8], b[9], b[10], b[11]);
    s.words12to15 = words(b[12], b[13], b[14], b[15]);
    s.w4 = b[4];
    s.w6 = b[6];
    s.w7 = b[7];
    return s;
}

// Schedule words 4 to 79 of one message, four to a register (index 1 to 19).
TARN_SHANI void schedule(const Sha1Block& b, const Shared& s, uint32_t word5, V* m) {
    m[0] = words(b[0], b[1], b[2], b[3]);
    m[1] = words(s.w4, word5, s.w6, s.w7);
    m[2] = s.words8to11;
    m[3] = s.words12to15;
    for (int g = 4; g < kGroups; ++g) {
        m[g] = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(m[g - 4], m[g - 3]), m[g - 2]), m[g - 1]);
    }
}

struct Lane {
    V abcd, previous;
};

// Groups first to last - 1 with the round function F, for every lane.
template <int F>
TARN_SHANI inline void groups(int first, int last, Lane* lanes, const V (*m)[kGroups]) {
    for (int g = first; g < last; ++g) {
        for (std::size_t i = 0; i < kLanes; ++i) {
            const V e = _mm_sha1nexte_epu32(lanes[i].previous, m[i][g]);
            lanes[i].previous = lanes[i].abcd;
            lanes[i].abcd = _mm_sha1rnds4_epu32(lanes[i].abcd, e, F);
        }
    }
}

}  // namespace

TARN_SHANI void sha1SeedsShaNi(const SeedMessage& message, uint32_t timer0First, std::size_t count, uint64_t* out) {
    const Sha1Block& block = message.base();
    const Shared shared = sharedPart(block);
    V m[kLanes][kGroups];
    Lane lanes[kLanes];
    for (std::size_t done = 0; done < count; done += kLanes) {
        // A short last group runs all lanes and keeps the ones asked for.
        for (std::size_t i = 0; i < kLanes; ++i) {
            schedule(block, shared, message.timer0Word(timer0First + static_cast<uint32_t>(done + i)), m[i]);
            lanes[i] = {shared.afterGroup0, shared.initial};
        }
        groups<0>(1, 5, lanes, m);
        groups<1>(5, 10, lanes, m);
        groups<2>(10, 15, lanes, m);
        groups<3>(15, 20, lanes, m);
        const std::size_t n = std::min(kLanes, count - done);
        for (std::size_t i = 0; i < n; ++i) {
            const auto h0 = static_cast<uint32_t>(_mm_extract_epi32(lanes[i].abcd, 3)) + kH0;
            const auto h1 = static_cast<uint32_t>(_mm_extract_epi32(lanes[i].abcd, 2)) + kH1;
            out[done + i] = initialSeedFromDigest(h0, h1);
        }
    }
}

}  // namespace tarn
#endif
