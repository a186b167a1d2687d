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
// A summary of 16 MB, one bit for every 32 seeds set when any of theirs is,
// stays in the processor's cache while the 512 MB do not: the walk reads
// the summary of every seed and the sieve itself only for the one seed in
// five or six whose summary bit is set, which cuts its reads from memory by
// as much (a lookup per seed into the 512 MB held the walk up).
//
// The sieve does not own its words; the caller allocates them (the tools
// with huge pages where the system has them) and keeps them alive while
// searches read the sieve.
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
    static constexpr std::size_t kSummaryWords = kWords / 32;
    // The words of the sieve, then those of its summary.
    static constexpr std::size_t kStorageWords = kWords + kSummaryWords;

    // `storage` must hold kStorageWords entries.
    explicit SeedSieve(std::span<uint64_t> storage) : words_(storage.data()), summary_(storage.data() + kWords) {
        TARN_CHECK(storage.size() == kStorageWords);
    }

    // Whether an initial seed with this upper half may give a line.
    bool mayHit(uint64_t initialSeed) const {
        const uint64_t mtSeed = initialSeed >> 32;
        return (words_[mtSeed >> 6] >> (mtSeed & 63)) & 1u;
    }
    const uint64_t* wordOf(uint64_t initialSeed) const { return &words_[initialSeed >> 38]; }
    // False when no seed of its group of 32 may give a line (then mayHit is
    // false too).
    bool summaryMayHit(uint64_t initialSeed) const {
        const uint64_t group = initialSeed >> 37;
        return (summary_[group >> 6] >> (group & 63)) & 1u;
    }
    const uint64_t* summaryWordOf(uint64_t initialSeed) const { return &summary_[initialSeed >> 43]; }

    // Word w holds the bits of MT19937 seeds 64 w to 64 w + 63, bit i for
    // seed 64 w + i. Builders write disjoint ranges of words from several
    // threads.
    uint64_t* words() { return words_; }
    const uint64_t* words() const { return words_; }
    uint64_t* summaryWords() { return summary_; }
    const uint64_t* summaryWords() const { return summary_; }

    // Writes summary words [first, first + count) from the sieve's words,
    // once they are built. Summary word c covers sieve words 32 c to 32 c + 31.
    void summarise(std::size_t first, std::size_t count) {
        TARN_CHECK(first <= kSummaryWords && count <= kSummaryWords - first);
        for (std::size_t c = first; c < first + count; ++c) {
            uint64_t bits = 0;
            for (std::size_t j = 0; j < 32; ++j) {
                const uint64_t word = words_[32 * c + j];
                bits |= static_cast<uint64_t>((word & 0xFFFFFFFFu) != 0) << (2 * j);
                bits |= static_cast<uint64_t>((word >> 32) != 0) << (2 * j + 1);
            }
            summary_[c] = bits;
        }
    }

    // Sets the bit of one seed and its summary bit; safe while other threads
    // set other bits.
    void markMayHit(uint64_t initialSeed) {
        const uint64_t mtSeed = initialSeed >> 32, group = mtSeed >> 5;
        std::atomic_ref<uint64_t>(words_[mtSeed >> 6]).fetch_or(uint64_t{1} << (mtSeed & 63), std::memory_order_relaxed);
        std::atomic_ref<uint64_t>(summary_[group >> 6]).fetch_or(uint64_t{1} << (group & 63), std::memory_order_relaxed);
    }

private:
    uint64_t* words_;
    uint64_t* summary_;
};

// What a search does with sieves: seeds that `skip` rules out are passed
// over; every seed that gives a line gets its bit set in `markHits` (an
// estimate builds the bits of its sample's seeds this way).
struct SieveUse {
    const SeedSieve* skip = nullptr;
    SeedSieve* markHits = nullptr;
};

}  // namespace tarn
