#include <windows.h>

#include "engine/sieve_memory.hpp"
#include "search/seed_sieve.hpp"

namespace tarn_engine {
namespace {

constexpr std::size_t kBytes = tarn::SeedSieve::kStorageWords * sizeof(uint64_t);

}  // namespace

// Committed pages read as zero. Large pages need a privilege that desktop
// accounts do not hold, so the sieve takes ordinary ones.
std::unique_ptr<SieveMemory> SieveMemory::allocate() {
    if constexpr (sizeof(void*) < 8) return nullptr;
    void* memory = VirtualAlloc(nullptr, kBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (memory == nullptr) return nullptr;
    return std::unique_ptr<SieveMemory>(new SieveMemory(static_cast<uint64_t*>(memory), tarn::SeedSieve::kStorageWords));
}

SieveMemory::~SieveMemory() { VirtualFree(words_, 0, MEM_RELEASE); }

uint64_t availableMemoryBytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return 0;
    return status.ullAvailPhys;
}

}  // namespace tarn_engine
