// The standard table fill through position 2830: the plain chain of
// dependent steps, the interleaved chains (scalar and AVX2), and the table
// that uses the fastest of them.
#include <benchmark/benchmark.h>

#include <vector>

#include "seed/advance_table.hpp"
#include "seed/cpu_dispatch.hpp"
#include "seed/lcg.hpp"
#include "seed/lcg_fill.hpp"
#include "seed/lcg_fill_avx2.hpp"

namespace tarn::bench {
namespace {

constexpr std::size_t kLastPosition = 2830;

template <void (*Fill)(uint64_t*, uint32_t*, std::size_t, std::size_t)>
void fillThrough2830(benchmark::State& state) {
    std::vector<uint64_t> states(3000);
    std::vector<uint32_t> upper(3000);
    uint64_t seed = 0x6B65C03BDC0AD004ULL;
    for (auto _ : state) {
        states[0] = seed;
        upper[0] = static_cast<uint32_t>(seed >> 32);
        Fill(states.data(), upper.data(), 1, kLastPosition);
        benchmark::DoNotOptimize(upper.data());
        benchmark::ClobberMemory();
        seed = lcgStep(seed);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(fillThrough2830<fillLcgPlain>)->Name("TableFill2830/plain");
BENCHMARK(fillThrough2830<fillLcgInterleaved>)->Name("TableFill2830/interleaved");
#if TARN_X86
// Run only where the CPU has AVX2.
const bool avx2Registered = detectedCpu().level >= CpuLevel::Avx2 &&
                            benchmark::RegisterBenchmark("TableFill2830/avx2", fillThrough2830<fillLcgAvx2>) != nullptr;
#endif

void advanceTableFill(benchmark::State& state) {
    AdvanceTable table(3000);
    uint64_t seed = 0x6B65C03BDC0AD004ULL;
    for (auto _ : state) {
        table.fill(seed, kLastPosition);
        benchmark::DoNotOptimize(table.u(kLastPosition));
        seed = lcgStep(seed);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(advanceTableFill)->Name("TableFill2830/AdvanceTable");

}  // namespace
}  // namespace tarn::bench
