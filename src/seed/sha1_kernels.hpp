// The SHA-1 seed kernels behind the dispatcher, one per instruction set.
// Each hashes `count` messages given as a base block and per-lane words
// (MessageLanes) and applies the seed step, exactly as the portable one does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "seed/cpu_features.hpp"
#include "seed/message_lanes.hpp"
#include "seed/sha1.hpp"

namespace tarn {

void sha1SeedsPortable(const Sha1Block& base, const MessageLanes& lanes, std::size_t count, uint64_t* out);

#if TARN_X86
// Eight messages in the lanes of one AVX2 register.
inline constexpr std::size_t kSha1Avx2Lanes = 8;
void sha1SeedsAvx2(const Sha1Block& base, const MessageLanes& lanes, std::size_t count, uint64_t* out);

// SHA extensions, several messages interleaved to hide the round latency.
inline constexpr std::size_t kSha1ShaNiLanes = 4;
void sha1SeedsShaNi(const Sha1Block& base, const MessageLanes& lanes, std::size_t count, uint64_t* out);
#endif

}  // namespace tarn
