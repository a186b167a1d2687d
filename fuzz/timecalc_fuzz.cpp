// libFuzzer target: any 55 arguments of timecalc, within the caller's
// guarantees or far outside them, with only the size of the search space
// bounded so that each run is short. Positions, frames, offsets, rule
// numbers, flags, identifiers and the ends of every range stay free.
//
// Each input runs timecalc in one scratch directory of the process, within
// the harness's output cap and time budget, then the result file is checked
// as it is read in pieces (call_checks.hpp).
#include <cstddef>
#include <cstdint>

#include "fuzz/call_checks.hpp"
#include "fuzz/output_limits.hpp"
#include "fuzz/scratch_directory.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarn_fuzz::enterScratchDirectory();
    tarn_fuzz::capOutputFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const tarn_fuzz::FuzzCall call = tarn_fuzz::decodeCall(data, size);
    const tarn_fuzz::CallOutcome outcome = tarn_fuzz::runCall(call);
    if (const char* failed = tarn_fuzz::failedCheck(call, outcome)) tarn_fuzz::finding(failed);
    return 0;
}
