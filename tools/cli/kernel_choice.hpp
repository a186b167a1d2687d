// What the dispatcher chose on this machine, for --version and the
// estimate: a figure can always be tied to the kernels that made it.
#pragma once

#include <string>

namespace tarn_cli {

// The active dispatch level: "avx512+sha", "avx2", "portable", ...
std::string dispatchLevel();

// Every kernel chooser and the kernel it runs: "sha1 avx512 (16 lanes),
// lcg-fill avx512, ...". A kernel is named by the lowest level that
// chooses it, so an AVX2 kernel on an AVX-512 machine reads "avx2".
std::string chosenKernels();

}  // namespace tarn_cli
