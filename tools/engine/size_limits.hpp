// The limits a search is estimated against before it starts.
#pragma once

#include <string>

#include "engine/estimate.hpp"

namespace tarn_cli {

struct SizeLimits {
    double maxSeconds = 86400;  // a day of estimated work
    double maxBytes = 10e9;     // 10 GB of output
    bool force = false;
};

// The refusal message when the estimate is over a limit (how long and how
// large the search would be, and the ways out); empty when within or forced.
std::string limitProblem(const Estimate& estimate, const SizeLimits& limits);

}  // namespace tarn_cli
