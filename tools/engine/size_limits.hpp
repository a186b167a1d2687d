// The limits a search is estimated against before it starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/estimate.hpp"

namespace tarn_engine {

struct SizeLimits {
    double maxSeconds = 86400;  // a day of estimated work
    double maxBytes = 10e9;     // 10 GB of output
    bool force = false;
};

// The refusal message when the estimate is over a limit (how long and how
// large the search would be, and the ways out); empty when within or forced.
std::string limitProblem(const Estimate& estimate, const SizeLimits& limits);

// The refusal message when the estimated output would not fit in `room`,
// the bytes left for it on the file system of `outputPath` (nullopt: not
// known, or not a regular file); empty when it fits or forced. `keptBytes`:
// what a resume keeps of the file, header included, so not counted again.
std::string spaceProblem(const Estimate& estimate, const std::string& outputPath, std::optional<uint64_t> room,
                         uint64_t keptBytes, const SizeLimits& limits);

}  // namespace tarn_engine
