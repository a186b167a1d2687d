/*
 * Fills sieve words with one bit per MT19937 seed, bit i of word w standing for seed 64 w + i. A
 * build tries the lane kernel first; without a kernel or a plan for the request it prepares
 * generator states in chunks and runs the frame filter on each. That path stores each word whole,
 * so builders of disjoint ranges share no word.
 */
#include "modes/iv_seed_sieve.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "modes/iv_filter.hpp"
#include "modes/iv_seed_sieve_lanes.hpp"
#include "modes/modes.hpp"
#include "seed/checked_access.hpp"
#include "seed/mt19937.hpp"

namespace tarn {
namespace {

// Seeds prepared at once: two words of the sieve, and a full batch of the
// widest MT19937 kernel.
constexpr std::size_t kChunk = 128;

}  // namespace

void buildIvSeedSieveWithStates(const SearchRequest& request, SeedSieve& sieve, std::size_t firstWord, std::size_t wordCount) {
    const IvFrameFilter filter(request);
    const int lastOutput = filter.frames().lastOutput();
    TARN_CHECK(lastOutput >= 0);
    const MtBatchPrepare prepare = mtBatchPrepareFor(activeCpu());
    std::vector<MtState> states(kChunk);
    std::vector<uint64_t> seeds(kChunk);
    uint64_t* words = sieve.words();
    for (std::size_t w = firstWord; w < firstWord + wordCount; w += kChunk / 64) {
        // An odd wordCount leaves a single word for the last pass, which then prepares 64 seeds
        // instead of 128.
        const std::size_t chunkWords = std::min(kChunk / 64, firstWord + wordCount - w);
        const std::size_t count = chunkWords * 64;
        // The MT19937 seed sits in the upper half of the 64-bit seed: w = 2 and i = 5 give 133 <<
        // 32.
        for (std::size_t i = 0; i < count; ++i) seeds[i] = (static_cast<uint64_t>(w) * 64 + i) << 32;
        prepare(seeds.data(), count, lastOutput, states.data());
        for (std::size_t k = 0; k < chunkWords; ++k) {
            uint64_t bits = 0;
            for (std::size_t i = 0; i < 64; ++i) {
                bool passes = false;
                filter.forEachPassing(states[k * 64 + i], [&](int, const IvSet&, const IvVerdict&) {
                    passes = true;
                    // One passing frame settles the seed's bit, so the walk over its frames ends
                    // here.
                    return false;
                });
                bits |= static_cast<uint64_t>(passes) << i;
            }
            words[w + k] = bits;
        }
    }
}

bool sieveApplies(const SearchRequest& request) {
    const std::unique_ptr<ModeFilter> filter = makeModeFilter(request);
    return filter->judgesMtOnly() && filter->lastMtOutput() >= 0;
}

void buildIvSeedSieve(const SearchRequest& request, SeedSieve& sieve, std::size_t firstWord, std::size_t wordCount) {
    // The second test subtracts, which the first keeps from going below zero; adding the two could
    // wrap for a huge wordCount.
    TARN_CHECK(firstWord <= SeedSieve::kWords && wordCount <= SeedSieve::kWords - firstWord);
    // The lane kernel of the dispatch where there is one and it takes the
    // request's frames and hidden-power tests; the plain path otherwise.
    if (const IvSieveLaneKernel lanes = ivSieveLaneKernelFor(activeCpu())) {
        if (const std::optional<IvSieveLanePlan> plan = ivSieveLanePlan(request)) {
            lanes(*plan, sieve.words(), firstWord, wordCount);
            return;
        }
    }
    buildIvSeedSieveWithStates(request, sieve, firstWord, wordCount);
}

}  // namespace tarn
