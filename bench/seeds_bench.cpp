// Seeds per second of makeInitialSeeds, per SHA-1 kernel, in the driver's
// batches of 64 Timer0 values.
#include <array>

#include "kernel_registry.hpp"
#include "seed/message.hpp"
#include "support/memory_sink.hpp"

namespace tarn::bench {
namespace {

void makeSeeds(benchmark::State& state) {
    SeedMessage message(testing::smallRequest().message);
    message.setPoint(SeedPoint{13, 1, 2, 3, 15, 4, 5, 1023});
    std::array<uint64_t, 64> seeds;
    uint32_t timer0 = 0;
    for (auto _ : state) {
        makeInitialSeeds(message, timer0, seeds.size(), seeds.data());
        benchmark::DoNotOptimize(seeds.data());
        benchmark::ClobberMemory();
        timer0 = (timer0 + 64) & 0xFFFF;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * seeds.size()));
}

const bool registered = (registerPerKernel("MakeInitialSeeds", makeSeeds), true);

}  // namespace
}  // namespace tarn::bench
