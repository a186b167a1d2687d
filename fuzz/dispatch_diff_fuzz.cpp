// libFuzzer target: every input of the library target (fuzz_input.hpp) runs
// once at each dispatch this CPU can run (the detected one first, then down
// to portable: AVX-512, AVX2, with and without the SHA extensions), in one
// process through the one dispatcher. Each run must pass the library
// target's checks, and its result file and cells must equal those of the
// detected level byte for byte; a difference names both levels.
//
// A run the time budget stopped may end earlier than another: then only the
// shorter file is compared, as a prefix. The output cap falls on the same
// bytes at every level, so capped runs are compared whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/call_checks.hpp"
#include "fuzz/output_limits.hpp"
#include "fuzz/result_stream.hpp"
#include "fuzz/scratch_directory.hpp"
#include "seed/cpu_dispatch.hpp"

namespace {

using tarn_fuzz::CallOutcome;

struct LevelRun {
    tarn::CpuDispatch dispatch;
    std::string file;  // where its result file was moved
    CallOutcome outcome;
};

bool sameCells(const CallOutcome& a, const CallOutcome& b) {
    const auto& x = a.cells;
    const auto& y = b.cells;
    return x.progressOut == y.progressOut && x.resultCountOut == y.resultCountOut && x.yearOut == y.yearOut &&
           x.monthOut == y.monthOut && x.dayOut == y.dayOut && x.continueFlag == y.continueFlag;
}

[[noreturn]] void levelsDiffer(const LevelRun& a, const LevelRun& b, const std::string& what) {
    const std::string message = std::string(tarn::dispatchName(a.dispatch)) + " and " +
                                tarn::dispatchName(b.dispatch) + " differ: " + what;
    tarn_fuzz::finding(message.c_str());
}

void compare(const LevelRun& best, const LevelRun& other) {
    const bool cutShort = best.outcome.budgetRanOut || other.outcome.budgetRanOut;
    if (const auto at = tarn_fuzz::firstDifference(best.file, other.file, cutShort))
        levelsDiffer(best, other, "result file at byte " + std::to_string(*at));
    if (!cutShort && !sameCells(best.outcome, other.outcome)) levelsDiffer(best, other, "cells");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarn_fuzz::enterScratchDirectory();
    tarn_fuzz::capOutputFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const tarn_fuzz::FuzzCall call = tarn_fuzz::decodeCall(data, size);
    const auto dispatches = tarn::availableCpuDispatches();
    std::vector<LevelRun> runs;
    for (auto d = dispatches.rbegin(); d != dispatches.rend(); ++d) {
        LevelRun run{*d, std::string("result-") + tarn::dispatchName(*d) + ".txt", {}};
        {
            const tarn::ScopedCpuDispatch level(*d);
            run.outcome = tarn_fuzz::runCall(call);
        }
        if (const char* failed = tarn_fuzz::failedCheck(call, run.outcome))
            tarn_fuzz::finding((std::string(tarn::dispatchName(*d)) + ": " + failed).c_str());
        std::filesystem::rename("result.txt", run.file);
        runs.push_back(std::move(run));
    }
    for (std::size_t i = 1; i < runs.size(); ++i) compare(runs.front(), runs[i]);
    return 0;
}
