// The 528 MB that a seed sieve's bits and summary live in, from the system directly:
// zero when handed out (only the pages written take memory), in huge pages
// where the system has them (a lookup per seed at random across 512 MB
// would otherwise miss the TLB nearly every time), and given back whole.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace tarn_engine {

class SieveMemory {
public:
    // Null when the system refuses the memory, or in a 32-bit process.
    static std::unique_ptr<SieveMemory> allocate();
    ~SieveMemory();
    SieveMemory(const SieveMemory&) = delete;
    SieveMemory& operator=(const SieveMemory&) = delete;

    std::span<uint64_t> words() { return {words_, count_}; }

private:
    SieveMemory(uint64_t* words, std::size_t count) : words_(words), count_(count) {}
    uint64_t* words_;
    std::size_t count_;
};

// The memory the system could give this process without swapping, or 0
// when it cannot tell.
uint64_t availableMemoryBytes();

}  // namespace tarn_engine
