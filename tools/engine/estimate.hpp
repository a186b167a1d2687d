// How big a search is and how long it will take, measured on a small
// sample of the search itself on this machine.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/work_units.hpp"

namespace tarn_engine {

struct SearchSize {
    uint64_t days = 0, units = 0;
    int64_t secondsPerDay = 0;  // times of day searched every day
    int64_t keyCombinations = 0, timer0Values = 0;
    uint64_t seeds = 0;
};

SearchSize searchSize(const WorkUnits& units, UnitRange range);

// Whether a search builds a seed sieve first (src/search/seed_sieve.hpp):
// `Auto` when the estimate says it pays, for the individual-value searches.
enum class SieveChoice { Auto, Always, Never };

// The estimate's view of the sieve. It is weighed for an individual-value
// search of at least 2^32 seeds (a smaller one cannot win back the build),
// or always when asked for.
struct SievePlan {
    bool weighed = false;  // both ways were measured
    bool chosen = false;
    double buildSeconds = 0;   // estimated, from a slice built on the threads
    double searchSeconds = 0;  // the search after the build
    double plainSeconds = 0;   // the search without a sieve
    // Why a sieve that was asked for or would have paid is not built (no
    // memory); empty otherwise.
    std::string unavailable;
};

struct Estimate {
    SearchSize size;
    uint64_t sampleSeeds = 0, sampleLines = 0, sampleBytes = 0;
    double sampleSeconds = 0;
    bool exact = false;  // the sample was the whole search
    int threads = 1;
    double seedsPerSecond = 0;
    double lines = 0, seconds = 0;
    uint64_t headerBytes = 0;
    double outputBytes = 0;  // header included
    SievePlan sieve;         // `seconds` includes the build when it is chosen
};

// Runs pieces of the units of `range` (whole units, or a second of one, or
// fewer Timer0 values of a second when a unit is large), spread over the
// range, through the search's own pipeline (formatting, line blocks, the
// ordered writer and its writes, into /dev/null) on `threads` threads until
// about `budget` has passed or every unit has been run, and extrapolates
// from their seeds, lines and bytes. Where a sieve is weighed, the pieces
// run a second time with a sieve that holds the bits of their own seeds,
// and a slice of the sieve is built, so both ways are measured.
Estimate estimateSearch(const WorkUnits& units, UnitRange range, int threads, std::chrono::milliseconds budget,
                        SieveChoice sieve = SieveChoice::Auto);

}  // namespace tarn_engine
