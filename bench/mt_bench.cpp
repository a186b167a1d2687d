// MtState::prepare for the outputs of a few IV frames and for all 624.
#include <benchmark/benchmark.h>

#include "seed/mt19937.hpp"

namespace tarn::bench {
namespace {

void prepare(benchmark::State& state) {
    const int lastOutput = static_cast<int>(state.range(0));
    MtState mt;
    uint32_t seed = 0x6B65C03B;
    for (auto _ : state) {
        mt.prepare(seed, lastOutput);
        benchmark::DoNotOptimize(mt.fiveBits(lastOutput));
        seed = seed * 1664525u + 1013904223u;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
// IV frames 0 to 5 read outputs 0 to 5 (6 with the shifted order); 623 is all.
BENCHMARK(prepare)->Name("MtPrepare")->Arg(6)->Arg(623);

}  // namespace
}  // namespace tarn::bench
