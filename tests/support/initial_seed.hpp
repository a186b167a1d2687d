// The initial seed of one point, one message at a time through the portable
// SHA-1: the plain reference that the batched kernels are checked against.
#pragma once

#include <cstdint>

#include "search/request.hpp"
#include "seed/message.hpp"
#include "seed/sha1.hpp"

namespace tarn::testing {

inline uint64_t makeInitialSeed(const SearchRequest& request, const SeedPoint& point, uint32_t timer0) {
    SeedMessage message(request.message);
    message.setPoint(point);
    const Sha1Digest d = sha1CompressPortable(message.blockFor(timer0));
    return initialSeedFromDigest(d[0], d[1]);
}

}  // namespace tarn::testing
