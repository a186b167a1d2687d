// The LCG IV scan over the 101 positions of one seed (as the tracked
// workload: nature 4 at offset 7, H and A at least 30), beside the rules
// judged position by position as the search did before the scan. A second
// request restricts only the hidden power and the rare test, so every
// position runs the full tests.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "kernel_registry.hpp"
#include "modes/lcg_iv_rules.hpp"
#include "modes/lcg_iv_scan.hpp"
#include "support/memory_sink.hpp"

namespace tarn::bench {
namespace {

constexpr std::size_t kPositions = 101, kOffset = 7, kWords = kPositions + 9 + kOffset, kSets = 256;

SearchRequest workloadRequest() {
    SearchRequest r = testing::smallRequest();
    r.lcgIvMode = true;
    r.natureOffset = kOffset;
    r.natureWanted = 4;
    r.ivBounds = {31, 31, 31, 31, 31, 31, 30, 30, 0, 0, 0, 0};
    return r;
}

SearchRequest hiddenPowerRequest() {
    SearchRequest r = testing::smallRequest();
    r.lcgIvMode = true;
    r.natureOffset = kOffset;
    r.hiddenPowerType = 3;
    r.hiddenPowerMin = 60;
    r.lcgPidKind = 1;
    return r;
}

// Random word sets, cycled so that no branch learns one set.
const std::vector<uint32_t>& wordSets() {
    static const std::vector<uint32_t> words = [] {
        std::mt19937 gen(11);
        std::vector<uint32_t> w(kWords * kSets);
        for (uint32_t& x : w) x = static_cast<uint32_t>(gen());
        return w;
    }();
    return words;
}

struct SetWords {
    const uint32_t* w;
    uint32_t u(int64_t i) const { return w[i]; }
};

void scan(benchmark::State& state, const SearchRequest& r) {
    const LcgIvScanPlan plan = lcgIvScanPlan(r);
    const LcgIvScanKernel kernel = activeLcgIvScan();
    std::vector<int32_t> out(kPositions);
    std::size_t set = 0, found = 0;
    for (auto _ : state) {
        const uint32_t* w = wordSets().data() + kWords * set;
        found += kernel(plan, w, w + kOffset, kPositions, out.data());
        set = (set + 1) % kSets;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void judge(benchmark::State& state, const SearchRequest& r) {
    const LcgIvRules rules(r);
    std::size_t set = 0, found = 0;
    for (auto _ : state) {
        const SetWords words{wordSets().data() + kWords * set};
        for (int64_t p = 0; p < static_cast<int64_t>(kPositions); ++p)
            found += rules.judge(words, p, words.u(p + static_cast<int64_t>(kOffset))).has_value() ? 1 : 0;
        set = (set + 1) % kSets;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

const bool registered = [] {
    registerPerKernel("LcgIvScan101", [](benchmark::State& s) { scan(s, workloadRequest()); });
    registerPerKernel("LcgIvScan101HiddenPower", [](benchmark::State& s) { scan(s, hiddenPowerRequest()); });
    benchmark::RegisterBenchmark("LcgIvScan101/rules", [](benchmark::State& s) { judge(s, workloadRequest()); });
    benchmark::RegisterBenchmark("LcgIvScan101HiddenPower/rules",
                                 [](benchmark::State& s) { judge(s, hiddenPowerRequest()); });
    return true;
}();

}  // namespace
}  // namespace tarn::bench
