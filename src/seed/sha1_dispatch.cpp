#include "seed/sha1_dispatch.hpp"

#include <atomic>
#include <cstring>
#include <vector>

#include "seed/cpu_features.hpp"
#include "seed/sha1_kernels.hpp"

namespace tarn {
namespace {

// Slowest first: the automatic choice is the last one.
std::vector<Sha1Kernel> detectKernels() {
    std::vector<Sha1Kernel> kernels{{"portable", 1, sha1SeedsPortable}};
#if TARN_X86
    const CpuFeatures& cpu = cpuFeatures();
    if (cpu.avx2) kernels.push_back({"avx2", kSha1Avx2Lanes, sha1SeedsAvx2});
    if (cpu.shaNi) kernels.push_back({"shani", kSha1ShaNiLanes, sha1SeedsShaNi});
#endif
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
