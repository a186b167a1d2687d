// The standard table fill through position 2830: the plain chain of
// dependent steps, the interleaved chains (scalar, AVX2, AVX-512), and the
// table that uses the fastest of them. Then the upper-word fill of the
// position searches, for the words of positions 0-100 plus a rule's reach
// (104, 112) and of 0-2800 (2804), per kernel.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "seed/advance_table.hpp"
#include "seed/cpu_dispatch.hpp"
#include "seed/lcg.hpp"
#include "seed/lcg_fill.hpp"
#include "seed/lcg_fill_avx2.hpp"
#include "seed/lcg_fill_avx512.hpp"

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
const bool avx512Registered = detectedCpu().level >= CpuLevel::Avx512 &&
                              benchmark::RegisterBenchmark("TableFill2830/avx512", fillThrough2830<fillLcgAvx512>) != nullptr;
#endif

void upperFill(benchmark::State& state, LcgUpperFill fill) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<uint32_t> upper(count);
    uint64_t seed = 0x6B65C03BDC0AD004ULL;
    for (auto _ : state) {
        fill(seed, upper.data(), count, 0);
        benchmark::DoNotOptimize(upper.data());
        benchmark::ClobberMemory();
        seed = lcgStep(seed);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

const bool upperRegistered = [] {
    const auto add = [](const char* name, LcgUpperFill fill) {
        benchmark::RegisterBenchmark(name, upperFill, fill)->Arg(104)->Arg(112)->Arg(2804);
    };
    add("UpperFill/plain", fillLcgUpperPlain);
    add("UpperFill/interleaved", fillLcgUpperInterleaved);
    for (const CpuDispatch d : availableCpuDispatches()) {
        if (d.sha) continue;  // the fill does not depend on it
        static std::vector<std::string> names;
        names.push_back(std::string("UpperFill/") + dispatchName(d));
        add(names.back().c_str(), lcgUpperFillFor(d));
    }
    return true;
}();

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
