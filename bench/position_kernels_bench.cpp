// The per-seed kernels of the position searches, per dispatch, on the words
// of real seeds: the window tests and the pattern tests over positions 0-100
// and 0-2800, and the shuffle draws over the same ranges (the workloads'
// rules: band 3, group 0, class 1; pattern 1; wanted 1, 2, 3).
#include <benchmark/benchmark.h>

#include <vector>

#include "kernel_registry.hpp"
#include "modes/pattern_matches.hpp"
#include "modes/shuffle_matches.hpp"
#include "modes/window_hits.hpp"
#include "seed/lcg.hpp"
#include "seed/lcg_fill.hpp"

namespace tarn::bench {
namespace {

// Words of 64 seeds, each with room for a range's reach, XOR `flip`.
struct SeedWords {
    static constexpr std::size_t kSeeds = 64, kStride = 2832;
    std::vector<uint32_t> words = std::vector<uint32_t>(kSeeds * kStride);
    explicit SeedWords(uint32_t flip) {
        uint64_t seed = 0x6B65C03BDC0AD004ULL;
        for (std::size_t i = 0; i < kSeeds; ++i, seed = lcgStep(seed * 0x9E3779B97F4A7C15ULL))
            fillLcgUpperPlain(seed, words.data() + i * kStride, kStride, flip);
    }
    const uint32_t* of(std::size_t i) const { return words.data() + (i % kSeeds) * kStride; }
};

// The window and pattern kernels take flipped words, the draws plain ones.
template <class Body>
void perSeed(benchmark::State& state, uint32_t flip, Body body) {
    static const SeedWords plain(0), flipped(kSignFlip);
    const SeedWords& seeds = flip == 0 ? plain : flipped;
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(body(seeds.of(i++)));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

const bool registered = [] {
    for (const int32_t last : {100, 2800}) {
        const std::string range = last == 100 ? "/0-100" : "/0-2800";
        registerPerKernel("WindowHits" + range, [last](benchmark::State& state) {
            SearchRequest r;
            r.percentBand = 3;
            r.groupMask = 1;
            r.thresholdClass = 1;
            const WindowWordBounds bounds = WindowRule(r).wordBounds();
            const WindowHitKernel kernel = activeWindowHits();
            std::vector<int32_t> out(static_cast<std::size_t>(last) + 1);
            perSeed(state, kSignFlip, [&](const uint32_t* w) { return kernel(w, 0, last, bounds, out.data()); });
        });
        registerPerKernel("PatternMatches" + range, [last](benchmark::State& state) {
            SearchRequest r;
            r.firstPattern = true;
            const PatternWordBounds bounds = PatternRule(r).wordBounds();
            const PatternMatchKernel kernel = activePatternMatches();
            std::vector<int32_t> out(static_cast<std::size_t>(last) + 1);
            perSeed(state, kSignFlip, [&](const uint32_t* w) { return kernel(w, 0, last, bounds, out.data()); });
        });
        registerPerKernel("ShuffleMatches" + range, [last](benchmark::State& state) {
            const WantedNumbers wanted({1, 2, 3, 0, 0, 0});
            const ShuffleMatchKernel kernel = activeShuffleMatches();
            std::vector<uint8_t> flags(static_cast<std::size_t>(last) + 1);
            perSeed(state, 0, [&](const uint32_t* w) {
                kernel(w, 0, last, wanted, flags.data());
                return flags[0];
            });
        });
    }
    return true;
}();

}  // namespace
}  // namespace tarn::bench
