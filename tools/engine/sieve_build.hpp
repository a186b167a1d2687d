// Building a search's seed sieve on a pool of threads, with progress and a
// way to stop, and timing a slice of it for the estimate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "search/request.hpp"
#include "search/seed_sieve.hpp"

namespace tarn_engine {

struct SieveBuildHooks {
    // Polled about ten times a second on the calling thread: true stops the
    // build.
    std::function<bool()> stopNow;
    // The fraction built, about ten times a second, on the calling thread.
    std::function<void(double)> progress;
    // Test hook: build only the first this many words (whole summary
    // words), and let every seed past them through: exact, and quick.
    std::size_t wordsBuilt = 0;
};

// Writes zeros over a sieve's storage on `threads` threads, so that the
// system has given every page of it before anything is timed.
void zeroSieveStorage(std::span<uint64_t> storage, int threads);

// Builds the whole sieve of `request` (tarn::sieveApplies must hold) on
// `threads` threads. False when stopped: the sieve is then part built and
// must not be searched with.
bool buildSieve(const tarn::SearchRequest& request, tarn::SeedSieve& sieve, int threads, const SieveBuildHooks& hooks);

// What timeSieveSlice measured.
struct SieveSlice {
    double buildSeconds = 0;  // the whole sieve's build at the slice's rate a thread
    std::size_t firstSummaryWord = 0, summaryWords = 0;
    double summaryDensity = 0;  // the share of its summary bits that are set
};

// The words a thread takes at a time in the whole build of the sieve.
std::size_t sieveBuildPieceWords(int threads);

// The words of the timed slice: the same number of the whole build's pieces
// for every thread (two each, some tens of milliseconds), fewer only where
// the sieve has not so many.
std::size_t sieveSliceWords(int threads);

// Builds sieveSliceWords(threads) words of the sieve (from its middle, whole
// summary words) on `threads` threads, timed; they stay built.
SieveSlice timeSieveSlice(const tarn::SearchRequest& request, tarn::SeedSieve& sieve, int threads);

// Sets summary bits outside the slice at random, each with the slice's
// density, so that a sample searched with the sieve reads the sieve's words
// as often as the search will (bits set in the summary only let more seeds
// through to the sieve, where theirs are clear: the lines stay the same).
void setSummaryLikeSlice(tarn::SeedSieve& sieve, const SieveSlice& slice, int threads);

}  // namespace tarn_engine
