#include "seed/sha1_dispatch.hpp"

#include <atomic>
#include <cstring>
#include <vector>

#include "seed/message.hpp"
#include "seed/sha1.hpp"

namespace tarn {
namespace {

void portableSeeds(const SeedMessage& message, uint32_t timer0First, std::size_t count, uint64_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        const Sha1Digest d = sha1CompressPortable(message.blockFor(timer0First + static_cast<uint32_t>(i)));
        out[i] = initialSeedFromDigest(d[0], d[1]);
    }
}

std::vector<Sha1Kernel> detectKernels() {
    std::vector<Sha1Kernel> kernels{{"portable", 1, portableSeeds}};
    return kernels;
}

const std::vector<Sha1Kernel>& kernels() {
    static const std::vector<Sha1Kernel> list = detectKernels();
    return list;
}

std::atomic<const Sha1Kernel*> forced{nullptr};

}  // namespace

std::span<const Sha1Kernel> availableSha1Kernels() { return kernels(); }

const Sha1Kernel& activeSha1Kernel() {
    if (const Sha1Kernel* k = forced.load(std::memory_order_acquire)) return *k;
    return kernels().back();
}

bool forceSha1Kernel(const char* name) {
    if (name == nullptr || *name == '\0') {
        forced.store(nullptr, std::memory_order_release);
        return true;
    }
    for (const Sha1Kernel& k : kernels()) {
        if (std::strcmp(k.name, name) == 0) {
            forced.store(&k, std::memory_order_release);
            return true;
        }
    }
    return false;
}

}  // namespace tarn
