// What the lane kernels of the seed sieve build need from a request: the
// frames, their bounds and the hidden-power tests as ranges of the weighted
// bit sums, so that sixteen (AVX-512) consecutive MT19937 seeds are judged
// in the lanes of a register (eight with AVX2), straight from the five-bit values of their
// outputs: no MtState, no byte transpose, no per-seed frame scan.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "search/request.hpp"
#include "search/seed_sieve.hpp"
#include "seed/cpu_dispatch.hpp"
#include "seed/iv_frame_scan.hpp"
#include "seed/iv_frames.hpp"

namespace tarn {

struct IvSieveLanePlan {
    IvFrameRange frames;
    // The last output the tests read: the frames' last output when the
    // hidden power is tested, else only as far as the bounded stats reach
    // (frames 0 to 5 bounding H and A read outputs 0 to 6, not 10).
    int lastOutput = -1;
    IvFrameBounds bounds;
    // The output that stat i (H..S) of frame d reads is d + statOffset[i].
    std::array<uint8_t, 6> statOffset{};
    // Whether every frame within the bounds passes the hidden-power tests
    // (the usual requests: any type, no minimum power); then they are left
    // out of the lanes.
    bool everyHiddenPowerPasses = true;
    // Otherwise a frame passes when the weighted sum of the values' low bits
    // lies within typeSum and that of their second bits is at least powerSum.
    int32_t typeSumMin = 0, typeSumMax = 63;
    int32_t powerSumMin = 0;
};

// The bit position of stat i in the hidden-power sums (its weight's log2).
inline constexpr std::array<int, 6> kHiddenPowerBit{0, 1, 2, 4, 5, 3};

// The plan of a request, or nothing when the lane kernels cannot take it:
// its frames read outputs past the short twist (226), or its hidden-power
// tests are not a range of the sums.
std::optional<IvSieveLanePlan> ivSieveLanePlan(const SearchRequest& request);

// Writes words [firstWord, firstWord + wordCount) of the sieve whose words
// start at `words`, as buildIvSeedSieve does.
using IvSieveLaneKernel = void (*)(const IvSieveLanePlan& plan, uint64_t* words, std::size_t firstWord,
                                   std::size_t wordCount);

#if TARN_X86
// The CPU must have AVX2.
void buildIvSieveWordsAvx2(const IvSieveLanePlan& plan, uint64_t* words, std::size_t firstWord, std::size_t wordCount);
// The CPU must have AVX-512 (F, BW, DQ, VL).
void buildIvSieveWordsAvx512(const IvSieveLanePlan& plan, uint64_t* words, std::size_t firstWord, std::size_t wordCount);
#endif

// The plain path of buildIvSeedSieve, which the lane kernels are tested
// against: the MT19937 states of 128 seeds at a time prepared by the
// dispatch's batch kernel, then the frame filter seed by seed. It takes
// every request that sieveApplies to.
void buildIvSeedSieveWithStates(const SearchRequest& request, SeedSieve& sieve, std::size_t firstWord,
                                std::size_t wordCount);

// The lane kernel of the dispatch, or none when the build is to take the
// plain path.
IvSieveLaneKernel ivSieveLaneKernelFor(CpuDispatch dispatch);

}  // namespace tarn
