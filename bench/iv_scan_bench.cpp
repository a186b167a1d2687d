// The two scans of the individual-value searches, per dispatch: the frame
// scan over a seed's five-bit values (frames 0 to 5 as the tracked workload,
// and 0 to 31), and the personality listing over positions 0 to 100.
#include <random>
#include <vector>

#include "kernel_registry.hpp"
#include "modes/pid_scan.hpp"
#include "seed/iv_frame_scan.hpp"
#include "seed/mt19937.hpp"

namespace tarn::bench {
namespace {

void frameScan(benchmark::State& state, int frames) {
    const IvFrameScanKernel scan = activeIvFrameScan();
    std::vector<MtState> states(64);
    for (std::size_t i = 0; i < states.size(); ++i) states[i].prepare(0x6B65C03Bu + static_cast<uint32_t>(i), 40);
    const IvFrameBounds bounds = ivFrameBounds({31, 31, 31, 31, 31, 31, 30, 30, 0, 0, 0, 0}, false);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scan(states[i].fiveBitValues(), 0, frames, bounds));
        i = (i + 1) % states.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void pidScan(benchmark::State& state) {
    const PidScanKernel scan = activePidScan();
    std::mt19937 rng(1);
    std::vector<uint32_t> words(102);
    for (uint32_t& w : words) w = static_cast<uint32_t>(rng());
    const PidScan setup{PidRule(2, false, 0, 0), false, 0};
    std::vector<int32_t> out(words.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(scan(words.data(), 0, 100, setup, out.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

const bool registered = (registerPerKernel("IvFrameScan/6", [](benchmark::State& s) { frameScan(s, 6); }),
                         registerPerKernel("IvFrameScan/32", [](benchmark::State& s) { frameScan(s, 32); }),
                         registerPerKernel("PidScan/101", pidScan), true);

}  // namespace
}  // namespace tarn::bench
