// What the dispatcher chose on this machine, for --version and the
// estimate: a figure can always be tied to the kernels that made it.
#pragma once

#include <string>

namespace tarn_cli {

// The active dispatch level: "avx512+sha", "avx2", "portable", ...
std::string dispatchLevel();

// Every kernel chooser and the kernel it runs: "sha1 avx512 (64 lanes),
// sha1-rows avx512, lcg-fill avx512, ..." (sha1-rows: the SHA-1 row form,
// which searches of 128 to 2,048 points a second use; none at the portable
// level). The other kernels are named by the lowest level that chooses
// them, so an AVX2 kernel on an AVX-512 machine reads "avx2".
std::string chosenKernels();

}  // namespace tarn_cli
