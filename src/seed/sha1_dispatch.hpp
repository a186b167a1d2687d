// Run-time choice of the SHA-1 kernel that turns messages into seeds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "seed/cpu_dispatch.hpp"
#include "seed/message_lanes.hpp"
#include "seed/sha1.hpp"
#include "seed/sha1_rows.hpp"

namespace tarn {

// A kernel hashes `count` messages, the base block with the words of each
// lane in place, and applies the seed step. Any count works; a multiple of
// `lanes` fills every lane (see kSha1LaneMultiple).
struct Sha1Kernel {
    const char* name;
    std::size_t lanes;
    void (*seeds)(const Sha1Block& base, const MessageLanes& lanes, std::size_t count, uint64_t* out);
};

// The fastest kernel a dispatch runs. Where the dispatch has the SHA
// extensions and a lane kernel, both are timed on first use (a few
// microseconds) and the faster one is kept for the process.
const Sha1Kernel& sha1KernelFor(CpuDispatch dispatch);

// The kernel of activeCpu().
inline const Sha1Kernel& activeSha1Kernel() { return sha1KernelFor(activeCpu()); }

// The fastest row form a dispatch runs (sha1_rows.hpp), chosen the same way
// among the row forms of its lane kernel and of the SHA extensions, which
// need not rank as their message forms do; null for the portable level.
const Sha1RowKernel* sha1RowKernelFor(CpuDispatch dispatch);

}  // namespace tarn
