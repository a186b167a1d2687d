// The SHA-1 seed kernels behind the dispatcher, one per instruction set.
// Each hashes `count` messages given as a base block and per-lane words
// (MessageLanes) and applies the seed step, exactly as the portable one does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "seed/simd_target.hpp"
#include "seed/message_lanes.hpp"
#include "seed/sha1.hpp"
#include "seed/sha1_rows.hpp"

namespace tarn {

void sha1SeedsPortable(const Sha1Block& base, const MessageLanes& lanes, std::size_t count, uint64_t* out);

// The lane kernels' rounds are a chain of dependent instructions per
// register of messages; in 64-bit code several registers' chains run side
// by side to keep the vector units busy. 32-bit code has eight vector
// registers, fewer than two chains' working words, and runs one.
#if defined(__x86_64__)
inline constexpr std::size_t kSha1Avx2Chains = 4;
inline constexpr std::size_t kSha1Avx512Chains = 4;
#else
inline constexpr std::size_t kSha1Avx2Chains = 1;
inline constexpr std::size_t kSha1Avx512Chains = 1;
#endif

// Every kernel's lane count divides this, so batches of a multiple of it
// leave no lane empty but in the last batch.
inline constexpr std::size_t kSha1LaneMultiple =
    16 * kSha1Avx512Chains > 8 * kSha1Avx2Chains ? 16 * kSha1Avx512Chains : 8 * kSha1Avx2Chains;

#if TARN_X86
// Eight messages in the lanes of each AVX2 register, kSha1Avx2Chains
// registers.
inline constexpr std::size_t kSha1Avx2Lanes = 8 * kSha1Avx2Chains;
void sha1SeedsAvx2(const Sha1Block& base, const MessageLanes& lanes, std::size_t count, uint64_t* out);
// Its row form (sha1_rows.hpp): each schedule word from 16 on one load and
// one XOR with a broadcast word of the second row, where the message form
// spends three XORs and a rotate of three instructions.
extern const Sha1RowKernel kSha1Avx2Rows;

// SHA extensions, several messages interleaved to hide the round latency.
inline constexpr std::size_t kSha1ShaNiLanes = 4;
void sha1SeedsShaNi(const Sha1Block& base, const MessageLanes& lanes, std::size_t count, uint64_t* out);
// The row form of the SHA extensions (sha1_rows.hpp), `Streams` messages
// side by side (instantiated for 2, 4, 6 and 8). With the schedule's
// instructions gone the rounds alone fill the vector pipes, and in 64-bit
// code eight streams cover their latency best (on a Zen 5 class core 8.6
// ns a seed against 9.0 for six and 9.3 for four); 32-bit code has
// registers for two.
#if defined(__x86_64__)
inline constexpr std::size_t kSha1ShaNiRowStreams = 8;
#else
inline constexpr std::size_t kSha1ShaNiRowStreams = 2;
#endif
template <std::size_t Streams>
const Sha1RowKernel& sha1ShaNiRowKernel();
// The one of kSha1ShaNiRowStreams, constant-initialized for the dispatch table.
extern const Sha1RowKernel kSha1ShaNiRows;

// The same with 2, 4 or 8 streams (instantiated for those only), for the
// benchmarks that look for the stream count the round latency wants.
template <std::size_t Streams>
TARN_TARGET_SHA void sha1SeedsShaNiStreams(const Sha1Block& base, const MessageLanes& lanes, std::size_t count, uint64_t* out);

// Sixteen messages in the lanes of each AVX-512 register, kSha1Avx512Chains
// registers.
inline constexpr std::size_t kSha1Avx512Lanes = 16 * kSha1Avx512Chains;
void sha1SeedsAvx512(const Sha1Block& base, const MessageLanes& lanes, std::size_t count, uint64_t* out);
// Its row form (sha1_rows.hpp): each schedule word from 16 on one load and
// one XOR with a broadcast word of the second row, where the message form
// spends a three-input XOR, an XOR and a rotate.
extern const Sha1RowKernel kSha1Avx512Rows;

static_assert(kSha1LaneMultiple % kSha1Avx2Lanes == 0 && kSha1LaneMultiple % kSha1ShaNiLanes == 0 &&
              kSha1LaneMultiple % kSha1Avx512Lanes == 0);
#endif

}  // namespace tarn
