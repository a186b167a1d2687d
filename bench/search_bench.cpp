// Whole searches through an in-memory sink, per SHA-1 kernel: an IV search
// over a minute of seconds, a key search over every key combination, and an
// IV search over a minute with three Timer0 values a second.
#include "kernel_registry.hpp"
#include "support/memory_sink.hpp"

namespace tarn::bench {
namespace {

// One day, 15:04:00 to 15:04:59, 32 Timer0 values, IV frames 0 to 5, H and A
// of 31: 1920 seeds.
SearchRequest ivSearch() {
    SearchRequest r = testing::smallRequest();
    r.timeRange = {15, 4, 0, 15, 4, 59};
    r.timer0Min = 0xC70;
    r.timer0Max = 0xC8F;
    r.ivFrameMin = 0;
    r.ivFrameMax = 5;
    r.ivBounds = {31, 31, 31, 31, 31, 31, 31, 31, 0, 0, 0, 0};
    return r;
}

// One second, every one of the 1024 key combinations, Timer0 0xC79 to
// 0xC7B: 3072 seeds.
SearchRequest keySearch() {
    SearchRequest r = ivSearch();
    r.timeRange = {15, 4, 5, 15, 4, 5};
    r.timer0Min = 0xC79;
    r.timer0Max = 0xC7B;
    r.keySearch = true;
    r.keyRules = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    return r;
}

// One day, 15:04:00 to 15:04:59, no key walk, Timer0 0xC79 to 0xC7B: 180
// seeds, three to a second.
SearchRequest fewTimer0Search() {
    SearchRequest r = ivSearch();
    r.timer0Min = 0xC79;
    r.timer0Max = 0xC7B;
    return r;
}

void search(benchmark::State& state, const SearchRequest& request, int64_t seeds) {
    for (auto _ : state) {
        testing::MemorySink sink;
        testing::Cells cells;
        runModeSearch(request, cells.view(), sink);
        benchmark::DoNotOptimize(sink.lines.data());
    }
    state.SetItemsProcessed(state.iterations() * seeds);
}

const bool registered = (registerPerKernel("IvSearch", [](benchmark::State& s) { search(s, ivSearch(), 1920); }),
                         registerPerKernel("KeySearch", [](benchmark::State& s) { search(s, keySearch(), 3072); }),
                         registerPerKernel("FewTimer0Search", [](benchmark::State& s) { search(s, fewTimer0Search(), 180); }),
                         true);

}  // namespace
}  // namespace tarn::bench
