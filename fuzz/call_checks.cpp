/*
 * Makes one timecalc call under the harness's limits and judges what it left behind. runCall
 * clears the cap flag, runs the call while a watcher may clear the stop cell, and gathers cells,
 * flags and file summary into a CallOutcome. failedCheck then works from that outcome and the call
 * alone, and names the first rule broken.
 */
#include "fuzz/call_checks.hpp"

#include "fuzz/output_limits.hpp"

namespace tarn_fuzz {

const char* failedCheck(const FuzzCall& call, const CallOutcome& outcome) {
    const ResultSummary& file = outcome.file;
    if (!file.exists) return "result.txt was not created";
    if (!file.endsWithLineEnd) return "the file does not end with a whole line";
    if (call.valueCellsPassed() && outcome.cells.progressOut != 1) return "the first day was not reported";
    // The header takes one line, so a file of 5 lines allows a count of at most 4.
    if (call.valueCellsPassed() && !outcome.capReached && outcome.cells.resultCountOut > file.lines - 1)
        return "resultCountOut exceeds the record lines in the file";
    if (call.stoppedBeforeTheCall() && file.lines != 1) return "a search stopped before it began wrote lines";
    return nullptr;
}

CallOutcome runCall(const FuzzCall& call) {
    CallOutcome outcome;
    outcome.cells.resultCountOut = -1;
    outcome.cells.continueFlag = call.stoppedBeforeTheCall() ? 0 : 1;
    resetOutputCap();
    {
        StopAfterBudget budget(outcome.cells.continueFlag, kCallBudget);
        callTimecalc(call, outcome.cells);
        // Joins the watcher first, since fired() reads its flag without the lock.
        budget.finish();
        outcome.budgetRanOut = budget.fired();
    }
    outcome.capReached = outputCapReached();
    outcome.file = summarizeResult("result.txt");
    return outcome;
}

}  // namespace tarn_fuzz
