// The directory a fuzz process works in: created under /tmp on start, made
// the working directory (timecalc writes result.txt there), removed at exit.
#pragma once

namespace tarn_fuzz {

void enterScratchDirectory();

// Prints the finding and aborts, so that libFuzzer keeps the input.
[[noreturn]] void finding(const char* what);

}  // namespace tarn_fuzz
