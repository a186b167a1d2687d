// One bit for every 32-bit MT19937 seed: clear when no initial seed whose
// upper half is that value can give a line, so the walk skips such seeds
// without preparing their MT19937 state or handing them to the filter.
//
// The individual-value searches judge only the MT19937 stream, which depends
// on the upper half of the initial seed alone. A long key search meets each
// of the 2^32 MT19937 seeds a dozen times over, so building the bits once
// (src/modes/iv_seed_sieve.*) and looking each seed up costs far less than
// preparing every seed's state. Seeds whose bit is set go through the filter
// as without a sieve: a sieve whose set bits cover every seed that gives a
// line changes no byte of the output.
//
// The sieve does not own its 512 MB of words; the caller allocates them
// (the tools with huge pages where the system has them) and keeps them alive
// while searches read the sieve.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "seed/checked_access.hpp"

namespace tarn {

class SeedSieve {
public:
    static constexpr uint64_t kSeeds = uint64_t{1} << 32;
    static constexpr std::size_t kWords = static_cast<std::size_t>(kSeeds / 64);

    // `words` must hold kWords entries.
    explicit SeedSieve(std::span<uint64_t> words) : words_(words.data()) { TARN_CHECK(words.size() == kWords); }

    // Whether an initial seed with this upper half may give a line.
    bool mayHit(uint64_t initialSeed) const {
        const uint64_t mtSeed = initialSeed >> 32;
        return (words_[mtSeed >> 6] >> (mtSeed & 63)) & 1u;
    }
    const uint64_t* wordOf(uint64_t initialSeed) const { return &words_[initialSeed >> 38]; }

    // Word w holds the bits of MT19937 seeds 64 w to 64 w + 63, bit i for
    // seed 64 w + i. Builders write disjoint ranges of words from several
    // threads.
    uint64_t* words() { return words_; }
    const uint64_t* words() const { return words_; }

    // Sets the bit of one seed; safe while other threads set other bits.
    void markMayHit(uint64_t initialSeed) {
        const uint64_t mtSeed = initialSeed >> 32;
        std::atomic_ref<uint64_t>(words_[mtSeed >> 6]).fetch_or(uint64_t{1} << (mtSeed & 63), std::memory_order_relaxed);
    }

private:
    uint64_t* words_;
};

// What a search does with sieves: seeds that `skip` rules out are passed
// over; every seed that gives a line gets its bit set in `markHits` (an
// estimate builds the bits of its sample's seeds this way).
struct SieveUse {
    const SeedSieve* skip = nullptr;
    SeedSieve* markHits = nullptr;
};

}  // namespace tarn
