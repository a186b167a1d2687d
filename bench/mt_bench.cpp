// MtState::prepare for the outputs of a few IV frames and for all 624, one
// seed at a time and in batches of seeds.
#include <benchmark/benchmark.h>

#include <vector>

#include "seed/lcg.hpp"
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
// IV frame 0 reads outputs 0 to 5 (6 with the shifted order), frames 0 to 5
// outputs 0 to 10; 623 is all.
BENCHMARK(prepare)->Name("MtPrepare/one-by-one")->Arg(6)->Arg(10)->Arg(623);

// One batch of 64 seeds at once (the driver's batch holds 128).
void prepareBatch(benchmark::State& state) {
    const int lastOutput = static_cast<int>(state.range(0));
    std::vector<MtState> states(64);
    std::vector<uint64_t> seeds(64);
    uint64_t seed = 0x6B65C03BDC0AD004ULL;
    for (auto _ : state) {
        for (uint64_t& s : seeds) s = seed = lcgStep(seed);
        prepareMtStates(seeds.data(), seeds.size(), lastOutput, states.data());
        benchmark::DoNotOptimize(states[63].fiveBits(lastOutput));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * seeds.size()));
}
BENCHMARK(prepareBatch)->Name("MtPrepare/batch-of-64")->Arg(6)->Arg(10)->Arg(623);

}  // namespace
}  // namespace tarn::bench
