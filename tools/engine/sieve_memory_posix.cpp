#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "engine/sieve_memory.hpp"
#include "search/seed_sieve.hpp"

namespace tarn_engine {
namespace {

constexpr std::size_t kBytes = tarn::SeedSieve::kStorageWords * sizeof(uint64_t);

}  // namespace

std::unique_ptr<SieveMemory> SieveMemory::allocate() {
    if constexpr (sizeof(void*) < 8) return nullptr;
    // No swap is reserved, so a mapping that succeeds may still run short of memory when its pages
    // are first written.
    void* memory = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    // A hint: without transparent huge pages the sieve still works.
    madvise(memory, kBytes, MADV_HUGEPAGE);
#endif
    return std::unique_ptr<SieveMemory>(new SieveMemory(static_cast<uint64_t*>(memory), tarn::SeedSieve::kStorageWords));
}

// Unmaps the same kBytes that allocate() mapped; count_ is in words, not bytes.
SieveMemory::~SieveMemory() { munmap(words_, kBytes); }

// MemAvailable from /proc/meminfo (Linux); elsewhere the free pages.
uint64_t availableMemoryBytes() {
    if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kib = 0;
        bool found = false;
        // The label must match before the number converts, so other lines leave found false and
        // reading goes on.
        while (!found && std::fgets(line, sizeof line, f) != nullptr)
            found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
        std::fclose(f);
        if (found) return static_cast<uint64_t>(kib) * 1024;
    }
#if defined(_SC_AVPHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 on failure, which the cast would turn into a huge size.
    if (pages > 0 && size > 0) return static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
#endif
    return 0;
}

}  // namespace tarn_engine
