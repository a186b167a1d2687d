/*
 * Describes in text which kernels the active CPU dispatch leads to. The SHA-1 kernels carry names
 * of their own; for the others a level is worked out by putting the same chooser to the available
 * dispatches and comparing what it returns. Nothing is stored between calls.
 */
#include "cli/kernel_choice.hpp"

#include "modes/inheritance_set_scan.hpp"
#include "modes/lcg_iv_scan.hpp"
#include "modes/pattern_matches.hpp"
#include "modes/pid_scan.hpp"
#include "modes/shuffle_matches.hpp"
#include "modes/window_hits.hpp"
#include "seed/cpu_dispatch.hpp"
#include "seed/iv_frame_scan.hpp"
#include "seed/lcg_fill.hpp"
#include "seed/mt19937.hpp"
#include "seed/sha1_dispatch.hpp"

namespace tarn_cli {
namespace {

// The lowest dispatch whose chooser returns the kernel the active one does.
template <typename Chooser>
std::string levelOf(Chooser chooser) {
    // The first match wins, so the answer is the lowest level just as long as
    // availableCpuDispatches() lists the dispatches in ascending order.
    const auto chosen = chooser(tarn::activeCpu());
    for (const tarn::CpuDispatch d : tarn::availableCpuDispatches())
        if (chooser(d) == chosen) return tarn::dispatchName(d);
    // Reached when no listed dispatch gives the same kernel; the active level is then the name
    // reported.
    return tarn::dispatchName(tarn::activeCpu());
}

}  // namespace

std::string dispatchLevel() { return tarn::dispatchName(tarn::activeCpu()); }

std::string chosenKernels() {
    const tarn::Sha1Kernel& sha1 = tarn::sha1KernelFor(tarn::activeCpu());
    std::string text = "sha1 " + std::string(sha1.name) + " (" + std::to_string(sha1.lanes) +
                       (sha1.lanes == 1 ? " lane)" : " lanes)");
    // A null row kernel means this level has none, and the entry is left out.
    if (const tarn::Sha1RowKernel* rows = tarn::sha1RowKernelFor(tarn::activeCpu())) text += ", sha1-rows " + std::string(rows->name);
    const auto add = [&](const char* name, const std::string& level) { text += ", " + std::string(name) + " " + level; };
    add("lcg-fill", levelOf(tarn::lcgFillFor));
    add("lcg-upper-fill", levelOf(tarn::lcgUpperFillFor));
    add("mt-prepare", levelOf(tarn::mtBatchPrepareFor));
    add("iv-frames", levelOf(tarn::ivFrameScanFor));
    add("pid", levelOf(tarn::pidScanFor));
    add("lcg-iv", levelOf(tarn::lcgIvScanFor));
    add("inheritance", levelOf(tarn::inheritedSetScanFor));
    add("window", levelOf(tarn::windowHitsFor));
    add("pattern", levelOf(tarn::patternMatchesFor));
    add("shuffle", levelOf(tarn::shuffleMatchesFor));
    return text;
}

}  // namespace tarn_cli
