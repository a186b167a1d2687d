// SHA-1 seeds with the x86 SHA extensions. One register holds the working
// words A to D (A in the top lane), four rounds per instruction; several
// messages run side by side so that one message's rounds fill the latency of
// another's. The first four rounds read words 0 to 3 only and are shared;
// the messages differ in words 5, 9 and 12. The row form takes every
// schedule word from two rows made ahead (sha1_rows.hpp).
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
// The next four schedule words from the four registers before them, which
// the group of the same index modulo 4 is replaced by.
TARN_TARGET_SHA inline V nextWords(const V* w, int g) {
    return _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w[g & 3], w[(g + 1) & 3]), w[(g + 2) & 3]), w[(g + 3) & 3]);
}

template <int F, std::size_t Streams>
TARN_TARGET_SHA inline void groups(int first, int last, Lane* lanes, V (*m)[4]) {
#pragma GCC unroll 5
    for (int g = first; g < last; ++g) {
        for (std::size_t i = 0; i < Streams; ++i) {
            V* w = m[i];
            if (g >= 4) w[g & 3] = nextWords(w, g);
            const V e = _mm_sha1nexte_epu32(lanes[i].previous, w[g & 3]);
            lanes[i].previous = lanes[i].abcd;
            lanes[i].abcd = _mm_sha1rnds4_epu32(lanes[i].abcd, e, F);
        }
    }
}

// The seed of a message from A to D after the last round.
TARN_TARGET_SHA inline uint64_t seedAfterRounds(V abcd) {
    const auto h0 = static_cast<uint32_t>(_mm_extract_epi32(abcd, 3)) + kH0;
    const auto h1 = static_cast<uint32_t>(_mm_extract_epi32(abcd, 2)) + kH1;
    return initialSeedFromDigest(h0, h1);
}

// The row form's layouts. A point row is 18 registers: words 4 to 7 (with
// word 5), words 12 to 15 (with word 12), then groups 4 to 19 of the
// expansion of words 5 and 12 alone; the table holds them point after
// point. A second row is 17: words 8 to 11 (with word 9), then groups 4 to
// 19 of the expansion of the rest of the block.
constexpr std::size_t kPointRowGroups = 18, kSecondRowGroups = 17;

inline const V* pointRow(const Sha1RowChunk* table, std::size_t p) {
    return reinterpret_cast<const V*>(table->bytes) + kPointRowGroups * p;
}

std::size_t pointTableChunks(std::size_t points) {
    return (points * kPointRowGroups * sizeof(V) + sizeof(Sha1RowChunk) - 1) / sizeof(Sha1RowChunk);
}

// Groups 4 to 19 of the expansion of a block whose groups 0 to 3 are `m`.
TARN_TARGET_SHA void expand(V* m, V* expansion) {
    for (int g = 4; g < 20; ++g) {
        m[g & 3] = nextWords(m, g);
        _mm_store_si128(expansion + (g - 4), m[g & 3]);
    }
}

TARN_TARGET_SHA void pointTable(const Sha1Block& block, const uint32_t* word5, const uint32_t* word12,
                                std::size_t points, Sha1RowChunk* table) {
    for (std::size_t p = 0; p < points; ++p) {
        V* row = reinterpret_cast<V*>(table->bytes) + kPointRowGroups * p;
        V m[4] = {_mm_setzero_si128(), words(0, word5[p], 0, 0), _mm_setzero_si128(), words(word12[p], 0, 0, 0)};
        _mm_store_si128(row, words(block[4], word5[p], block[6], block[7]));
        _mm_store_si128(row + 1, words(word12[p], block[13], block[14], block[15]));
        expand(m, row + 2);
    }
}

TARN_TARGET_SHA void secondRow(const Sha1Block& block, uint32_t word9, Sha1RowChunk* chunks) {
    V* row = reinterpret_cast<V*>(chunks->bytes);
    V m[4] = {words(block[0], block[1], block[2], block[3]), words(block[4], 0, block[6], block[7]),
              words(block[8], word9, block[10], block[11]), words(0, block[13], block[14], block[15])};
    _mm_store_si128(row, m[2]);
    expand(m, row + 1);
}

// Groups first to last - 1 of the row form: group g's words are the XOR of
// the rows' groups (the message's own from 1 to 3, the expansions' from 4).
// Every stream shares the second row, so the streams' one pointer is that
// of their first point row: eight streams leave registers for the rounds.
template <int F, std::size_t Streams>
TARN_TARGET_SHA inline void rowGroups(int first, int last, Lane* lanes, const V* second, const V* points) {
#pragma GCC unroll 5
    for (int g = first; g < last; ++g) {
        for (std::size_t i = 0; i < Streams; ++i) {
            const V* point = points + kPointRowGroups * i;
            V w;
            if (g == 1) w = _mm_load_si128(point);
            else if (g == 2) w = _mm_load_si128(second);
            else if (g == 3) w = _mm_load_si128(point + 1);
            else w = _mm_xor_si128(_mm_load_si128(point + 2 + (g - 4)), _mm_load_si128(second + 1 + (g - 4)));
            const V e = _mm_sha1nexte_epu32(lanes[i].previous, w);
            lanes[i].previous = lanes[i].abcd;
            lanes[i].abcd = _mm_sha1rnds4_epu32(lanes[i].abcd, e, F);
        }
    }
}

// `Streams` messages from consecutive point rows. Inlined into both of its
// calls: called, it ran at 0.96 times the seeds a second.
template <std::size_t Streams>
[[gnu::always_inline]] TARN_TARGET_SHA inline void rowStreams(const Shared& shared, const V* second, const V* points, uint64_t* out) {
    Lane lanes[Streams];
    for (Lane& lane : lanes) lane = {shared.afterGroup0, shared.initial};
    rowGroups<0, Streams>(1, 5, lanes, second, points);
    rowGroups<1, Streams>(5, 10, lanes, second, points);
    rowGroups<2, Streams>(10, 15, lanes, second, points);
    rowGroups<3, Streams>(15, 20, lanes, second, points);
    for (std::size_t i = 0; i < Streams; ++i) out[i] = seedAfterRounds(lanes[i].abcd);
}

template <std::size_t Streams>
TARN_TARGET_SHA void rowSeeds(const Sha1Block& block, const Sha1RowChunk* secondChunks, const Sha1RowChunk* table,
                              std::size_t first, std::size_t count, uint64_t* out) {
    const Shared shared = sharedPart(block);
    const V* second = reinterpret_cast<const V*>(secondChunks->bytes);
    std::size_t done = 0;
    for (; done + Streams <= count; done += Streams) rowStreams<Streams>(shared, second, pointRow(table, first + done), out + done);
    // The rest of a run: its rows copied into a full group, the first one
    // repeated past them, so nothing is read beyond the run.
    if (done < count) {
        alignas(16) V rest[Streams][kPointRowGroups];
        for (std::size_t i = 0; i < Streams; ++i)
            std::copy_n(pointRow(table, first + done + (done + i < count ? i : 0)), kPointRowGroups, rest[i]);
        uint64_t seeds[Streams];
        rowStreams<Streams>(shared, second, rest[0], seeds);
        std::copy_n(seeds, count - done, out + done);
    }
}

template <std::size_t Streams>
constexpr Sha1RowKernel rowKernel() {
    return {"shani", 1, pointTableChunks,
            (kSecondRowGroups * sizeof(V) + sizeof(Sha1RowChunk) - 1) / sizeof(Sha1RowChunk), pointTable, secondRow,
            rowSeeds<Streams>};
}

}  // namespace

template <std::size_t Streams>
const Sha1RowKernel& sha1ShaNiRowKernel() {
    static constexpr Sha1RowKernel kernel = rowKernel<Streams>();
    return kernel;
}

constinit const Sha1RowKernel kSha1ShaNiRows = rowKernel<kSha1ShaNiRowStreams>();

template const Sha1RowKernel& sha1ShaNiRowKernel<2>();
template const Sha1RowKernel& sha1ShaNiRowKernel<4>();
template const Sha1RowKernel& sha1ShaNiRowKernel<6>();
template const Sha1RowKernel& sha1ShaNiRowKernel<8>();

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
        for (std::size_t i = 0; i < n; ++i) out[done + i] = seedAfterRounds(lanes[i].abcd);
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
