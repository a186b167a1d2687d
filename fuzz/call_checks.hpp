// What must hold after any call of timecalc, whatever its arguments.
#pragma once

#include "common/timecalc_args.hpp"
#include "fuzz/result_stream.hpp"
#include "fuzz/timecalc_call.hpp"

namespace tarn_fuzz {

struct CallOutcome {
    tarn_tools::TimecalcArgs::Cells cells;
    ResultSummary file;
    bool capReached = false;  // a write met the output cap
    bool budgetRanOut = false;  // the harness cleared the stop cell
};

// The result file exists and holds whole CR LF lines (also when a write met
// the output cap: the library then keeps the lines before it), the first day
// was reported, resultCountOut is not above the record lines (unless the cap
// dropped some), and a search stopped before the call wrote only its header.
// Returns the check that failed, or nullptr.
const char* failedCheck(const FuzzCall& call, const CallOutcome& outcome);

// Runs the call in the current directory within the harness's budget.
CallOutcome runCall(const FuzzCall& call);

}  // namespace tarn_fuzz
