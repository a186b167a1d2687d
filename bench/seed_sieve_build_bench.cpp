// Building the seed sieve at each kernel level, by the dispatched build
// (`lanes` where the level has a lane kernel) and by the plain path of
// prepared states (`states`): 2^20 MT19937 seeds (16384 words) of the
// typical request (frames 0 to 5, H and A at 31), and of one with a
// hidden-power type and a least power over frames 0 to 40.
#include <benchmark/benchmark.h>

#include <string>

#include "kernel_registry.hpp"
#include "modes/iv_seed_sieve.hpp"
#include "modes/iv_seed_sieve_lanes.hpp"
#include "support/blank_sieve.hpp"

namespace tarn::bench {
namespace {

constexpr std::size_t kWords = 1u << 14;

SearchRequest sieveRequest(int frameMax, int32_t type, int32_t minPower) {
    SearchRequest r;
    r.ivFrameMin = 0;
    r.ivFrameMax = frameMax;
    r.ivBounds = {31, 31, 31, 31, 31, 31, 31, 31, 0, 0, 0, 0};
    r.hiddenPowerType = type;
    r.hiddenPowerMin = minPower;
    return r;
}

using Build = void (*)(const SearchRequest&, SeedSieve&, std::size_t, std::size_t);

void build(benchmark::State& state, Build how, const SearchRequest& request) {
    testing::BlankSieve blank;
    // Words from the middle of the sieve, each run over the same ones.
    const std::size_t first = SeedSieve::kWords / 2;
    for (auto _ : state) {
        how(request, blank.sieve(), first, kWords);
        benchmark::DoNotOptimize(blank.words()[first]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kWords * 64));
}

const bool registered = [] {
    const struct {
        const char* name;
        SearchRequest request;
    } requests[] = {{"typical", sieveRequest(5, -1, 0)}, {"hidden-power-0-40", sieveRequest(40, 3, 50)}};
    const struct {
        const char* name;
        Build how;
    } paths[] = {{"lanes", buildIvSeedSieve}, {"states", buildIvSeedSieveWithStates}};
    for (const auto& r : requests) {
        for (const auto& p : paths) {
            registerPerKernel(std::string("SeedSieveBuild/") + r.name + "/" + p.name,
                              [how = p.how, request = r.request](benchmark::State& s) { build(s, how, request); });
        }
    }
    return true;
}();

}  // namespace
}  // namespace tarn::bench
