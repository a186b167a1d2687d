// Seeds per second of each search mode over the widest position range
// (advanceMax 2800) or 20 IV frames, with the fastest kernels: where a
// search of each kind spends its time.
#include <benchmark/benchmark.h>

#include "support/memory_sink.hpp"

namespace tarn::bench {
namespace {

constexpr int kTimer0Count = 64;

SearchRequest base() {
    SearchRequest r = testing::smallRequest();
    r.timer0Min = 0xC40;
    r.timer0Max = 0xC40 + kTimer0Count - 1;
    r.advanceMin = 0;
    r.advanceMax = 2800;
    r.ivFrameMin = 0;
    r.ivFrameMax = 19;
    // Strict enough that few lines are formatted: the filters dominate.
    r.ivBounds = {31, 31, 31, 31, 31, 31, 30, 30, 0, 0, 0, 0};
    return r;
}

void runMode(benchmark::State& state, SearchRequest r) {
    for (auto _ : state) {
        testing::MemorySink sink;
        testing::Cells cells;
        runModeSearch(r, cells.view(), sink);
        benchmark::DoNotOptimize(sink.lines.data());
    }
    state.SetItemsProcessed(state.iterations() * kTimer0Count);
}

void BM_IvSearch(benchmark::State& s) { runMode(s, base()); }
void BM_IvPidSearch(benchmark::State& s) {
    SearchRequest r = base();
    r.ivPidMode = true;
    r.pidRule = 2;
    r.ivBounds = {31, 31, 31, 31, 31, 31, 20, 20, 0, 0, 0, 0};
    runMode(s, r);
}
// Strict bounds: few seeds have a passing frame, so few need their table.
void BM_IvPidSearchStrict(benchmark::State& s) {
    SearchRequest r = base();
    r.ivPidMode = true;
    r.pidRule = 2;
    r.ivBounds = {31, 31, 31, 31, 31, 31, 28, 28, 28, 28, 28, 28};
    runMode(s, r);
}
void BM_WindowSearch(benchmark::State& s) {
    SearchRequest r = base();
    r.windowMode = true;
    r.percentBand = 3;
    r.groupMask = 1;
    r.thresholdClass = 1;
    runMode(s, r);
}
void BM_PatternSearch(benchmark::State& s) {
    SearchRequest r = base();
    r.patternMode = true;
    runMode(s, r);
}
void BM_ShuffleMatchSearch(benchmark::State& s) {
    SearchRequest r = base();
    r.shuffleMode = true;
    r.wantedDraws = {1, 2, 3, 0, 0, 0};
    runMode(s, r);
}
void BM_LcgIvNatureSearch(benchmark::State& s) {
    SearchRequest r = base();
    r.lcgIvMode = true;
    r.natureOffset = 7;
    r.natureWanted = 4;
    runMode(s, r);
}
void BM_InheritanceSearch(benchmark::State& s) {
    SearchRequest r = base();
    r.inheritanceMode = true;
    r.advanceMax = 100;
    r.natureRule = -1;
    // Every frame passes the parental pre-test, few inherited sets pass.
    r.parentIvs = {31, 31, 31, 31, 31, 31, 0, 0, 0, 0, 0, 0};
    r.ivBounds = {31, 31, 31, 31, 31, 31, 30, 30, 30, 30, 30, 30};
    runMode(s, r);
}

BENCHMARK(BM_IvSearch);
BENCHMARK(BM_IvPidSearch);
BENCHMARK(BM_IvPidSearchStrict);
BENCHMARK(BM_WindowSearch);
BENCHMARK(BM_PatternSearch);
BENCHMARK(BM_ShuffleMatchSearch);
BENCHMARK(BM_LcgIvNatureSearch);
BENCHMARK(BM_InheritanceSearch);

}  // namespace
}  // namespace tarn::bench
