// How big a search is and how long it will take, measured on a small
// sample of the search itself on this machine.
#pragma once

#include <chrono>
#include <cstdint>

#include "engine/work_units.hpp"

namespace tarn_cli {

struct SearchSize {
    uint64_t days = 0, units = 0;
    int64_t secondsPerDay = 0;  // times of day searched every day
    int64_t keyCombinations = 0, timer0Values = 0;
    uint64_t seeds = 0;
};

SearchSize searchSize(const WorkUnits& units, UnitRange range);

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
};

// Runs pieces of the units of `range` (whole units, or a second of one, or
// fewer Timer0 values of a second when a unit is large), spread over the
// range, through the search's own pipeline (formatting, line blocks, the
// ordered writer and its writes, into /dev/null) on `threads` threads until
// about `budget` has passed or every unit has been run, and extrapolates
// from their seeds, lines and bytes.
Estimate estimateSearch(const WorkUnits& units, UnitRange range, int threads, std::chrono::milliseconds budget);

}  // namespace tarn_cli
