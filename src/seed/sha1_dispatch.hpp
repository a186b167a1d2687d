// Run-time choice of the SHA-1 kernel that turns messages into seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "seed/message_lanes.hpp"
#include "seed/sha1.hpp"

namespace tarn {

// A kernel hashes `count` messages, the base block with the words of each
// lane in place, and applies the seed step. `lanes` is how many messages it
// takes at once; the driver sizes its batches as a multiple of it.
struct Sha1Kernel {
    const char* name;
    std::size_t lanes;
    void (*seeds)(const Sha1Block& base, const MessageLanes& lanes, std::size_t count, uint64_t* out);
};

// The kernels this CPU can run, the portable reference first.
std::span<const Sha1Kernel> availableSha1Kernels();

// The fastest available kernel, chosen once; tests may force another.
const Sha1Kernel& activeSha1Kernel();
// Forces the named kernel for the whole process; false when not available.
// An empty name restores the automatic choice. For tests and benchmarks.
bool forceSha1Kernel(const char* name);

}  // namespace tarn
