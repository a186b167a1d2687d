// One fuzz input as a call of timecalc: the 55 arguments decoded from the
// input (fuzz_input.hpp) with the search space bounded, the arrays passed as
// heap blocks of exactly their size, and the options byte's null arrays,
// null cells and stop before the call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/timecalc_args.hpp"

namespace tarn_fuzz {

// Seeds (days x seconds x key combinations x Timer0 values) of one call; a
// day without any second counts as one.
inline constexpr int64_t kSeedBudget = 16;

struct FuzzCall {
    tarn_tools::TimecalcArgs args;
    uint8_t options = 0;

    bool valueCellsPassed() const;
    bool stopFlagPassed() const;
    bool stoppedBeforeTheCall() const;
};

// Decodes an input and bounds its search space to kSeedBudget seeds by
// shortening ranges from their upper ends; everything else stays as given.
FuzzCall decodeCall(const uint8_t* data, std::size_t size);

// Calls timecalc in the current directory. `cells` receives the cells (its
// continueFlag is the stop cell passed, unless the options pass none); a
// watcher may clear cells.continueFlag while the call runs.
void callTimecalc(const FuzzCall& call, tarn_tools::TimecalcArgs::Cells& cells);

}  // namespace tarn_fuzz
