// The SHA-1 seed kernels behind the dispatcher, one per instruction set.
// Each hashes `count` messages given as a base block and per-lane words
// (MessageLanes) and applies the seed step, exactly as the portable one does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "seed/simd_target.hpp"
#include "seed/message_lanes.hpp"
#include "seed/sha1.hpp"

namespace tarn {

void sha1SeedsPortable(const Sha1Block& base, const MessageLanes& lanes, std::size_t count, uint64_t* out);

// Every kernel's lane count divides this, so batches of a multiple of it
// leave no lane empty but in the last batch.
inline constexpr std::size_t kSha1LaneMultiple = 16;

#if TARN_X86
// Eight messages in the lanes of one AVX2 register.
inline constexpr std::size_t kSha1Avx2Lanes = 8;
void sha1SeedsAvx2(const Sha1Block& base, const MessageLanes& lanes, std::size_t count, uint64_t* out);

// SHA extensions, several messages interleaved to hide the round latency.
inline constexpr std::size_t kSha1ShaNiLanes = 4;
void sha1SeedsShaNi(const Sha1Block& base, const MessageLanes& lanes, std::size_t count, uint64_t* out);
// The same with 2, 4 or 8 streams (instantiated for those only), for the
// benchmarks that look for the stream count the round latency wants.
template <std::size_t Streams>
TARN_TARGET_SHA void sha1SeedsShaNiStreams(const Sha1Block& base, const MessageLanes& lanes, std::size_t count, uint64_t* out);

// Sixteen messages in the lanes of one AVX-512 register.
inline constexpr std::size_t kSha1Avx512Lanes = 16;
void sha1SeedsAvx512(const Sha1Block& base, const MessageLanes& lanes, std::size_t count, uint64_t* out);

static_assert(kSha1LaneMultiple % kSha1Avx2Lanes == 0 && kSha1LaneMultiple % kSha1ShaNiLanes == 0 &&
              kSha1LaneMultiple % kSha1Avx512Lanes == 0);
#endif

}  // namespace tarn
