// The inheritance search: the tracked workload's request run into memory
// (no result file), a looser request whose every seed judges its positions,
// and the picks of 101 positions drawn one by one against drawn over the
// range from the position two on.
#include <benchmark/benchmark.h>

#include <vector>

#include "kernel_registry.hpp"
#include "modes/inheritance_pick_runs.hpp"
#include "modes/inheritance_rules.hpp"
#include "seed/advance_table.hpp"
#include "support/memory_sink.hpp"

namespace tarn::bench {
namespace {

constexpr int kTimer0Count = 1024, kSeconds = 4;

// As bench/workloads: 1024 Timer0 values over 4 seconds, IV frames 0 to 5,
// positions 0 to 100, parents all 31 and all 0, every stat at least 30.
SearchRequest workloadRequest() {
    SearchRequest r = testing::smallRequest();
    r.inheritanceMode = true;
    r.timer0Min = 0xC00;
    r.timer0Max = 0xC00 + kTimer0Count - 1;
    r.timeRange = {15, 4, 0, 15, 4, kSeconds - 1};
    r.ivFrameMin = 0;
    r.ivFrameMax = 5;
    r.advanceMin = 0;
    r.advanceMax = 100;
    r.natureRule = -1;
    r.parentIvs = {31, 31, 31, 31, 31, 31, 0, 0, 0, 0, 0, 0};
    r.ivBounds = {31, 31, 31, 31, 31, 31, 30, 30, 30, 30, 30, 30};
    return r;
}

// Only H, A and B bounded: every frame can pass, so every seed judges its
// positions and tests every frame against them; the hidden power (type 15
// at power 70: every value 3 modulo 4) keeps the lines few.
SearchRequest looseRequest() {
    SearchRequest r = workloadRequest();
    r.ivBounds = {31, 31, 31, 31, 31, 31, 30, 30, 30, 0, 0, 0};
    r.hiddenPowerType = 15;
    r.hiddenPowerMin = 70;
    return r;
}

void search(benchmark::State& state, const SearchRequest& r) {
    std::size_t lines = 0;
    for (auto _ : state) {
        testing::MemorySink sink;
        testing::Cells cells;
        runModeSearch(r, cells.view(), sink);
        lines += sink.lines.size();
    }
    const int64_t seeds = state.iterations() * kTimer0Count * kSeconds;
    state.counters["lines_per_seed"] = static_cast<double>(lines) / static_cast<double>(seeds);
    state.SetItemsProcessed(seeds);
}

struct TableWords {
    const AdvanceTable& table;
    uint32_t u(int64_t i) const { return table.u(i); }
};

// Picks of positions 0 to 100 (first stat word p + 3) of many seeds, and
// the fill of their table alone.
enum class Draw { None, OneByOne, OverRange };
template <Draw draw>
void picks(benchmark::State& state) {
    AdvanceTable table(3000);
    std::vector<InheritancePicks> one(101);
    std::vector<PackedPicks> out(101);
    uint64_t seed = 0x6B65C03BDC0AD004ULL;
    int64_t sum = 0;
    for (auto _ : state) {
        table.fill(seed, 400);
        const TableWords words{table};
        if (draw == Draw::OverRange) drawPicksOverRange(words, 3, 103, out.data());
        if (draw == Draw::OneByOne)
            for (int64_t j = 3; j <= 103; ++j) one[static_cast<std::size_t>(j - 3)] = drawPicks(words, j);
        sum += one[50].next + static_cast<int64_t>(out[50]) + table.u(400);
        seed = lcgStep(seed);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

const bool registered = [] {
    registerPerKernel("InheritanceWorkloadInMemory", [](benchmark::State& s) { search(s, workloadRequest()); });
    registerPerKernel("InheritanceLooseInMemory", [](benchmark::State& s) { search(s, looseRequest()); });
    benchmark::RegisterBenchmark("InheritancePicks101/fill_alone", picks<Draw::None>);
    benchmark::RegisterBenchmark("InheritancePicks101/one_by_one", picks<Draw::OneByOne>);
    benchmark::RegisterBenchmark("InheritancePicks101/over_range", picks<Draw::OverRange>);
    return true;
}();

}  // namespace
}  // namespace tarn::bench
