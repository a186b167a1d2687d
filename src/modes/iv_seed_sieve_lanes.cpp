#include "modes/iv_seed_sieve_lanes.hpp"

#include <algorithm>

#include "modes/iv_filter.hpp"
#include "seed/mt19937.hpp"

namespace tarn {
namespace {

// The longest extent the lane kernels keep: outputs below 227 read no
// twisted word.
constexpr int kShortTwistLastOutput = 226;

// The outputs each stat of a frame reads, taken from ivSetAt itself: a state
// whose output k holds the value k.
std::array<uint8_t, 6> statOffsets(bool shifted) {
    MtState probe;
    for (int k = 0; k <= 6; ++k) probe.storeFiveBits(k, static_cast<uint32_t>(k));
    probe.setLastOutput(6);
    const IvSet at = ivSetAt(probe, 0, shifted);
    std::array<uint8_t, 6> offsets{};
    for (std::size_t i = 0; i < 6; ++i) offsets[i] = static_cast<uint8_t>(at[i]);
    return offsets;
}

// A set whose low bits weigh up to typeSum and whose second bits weigh up to
// powerSum in the hidden-power sums.
IvSet setOfSums(int typeSum, int powerSum) {
    IvSet iv{};
    for (std::size_t i = 0; i < 6; ++i)
        iv[i] = ((typeSum >> kHiddenPowerBit[i]) & 1) | (((powerSum >> kHiddenPowerBit[i]) & 1) << 1);
    return iv;
}

}  // namespace

std::optional<IvSieveLanePlan> ivSieveLanePlan(const SearchRequest& request) {
    IvSieveLanePlan plan;
    plan.frames = ivFrameRange(request.ivFrameMin, request.ivFrameMax, request.ivOrderShifted);
    if (plan.frames.empty()) return std::nullopt;
    plan.bounds = ivFrameBounds(request.ivBounds, request.ivOrderShifted);
    plan.statOffset = statOffsets(plan.frames.shifted);

    // The filter's own verdict on every pair of sums, reduced to a range of
    // type sums and a least power sum; any other shape is left to the plain
    // path.
    const IvFilter filter(request);
    auto passes = [&](int t, int p) { return filter.judgeHiddenPower(setOfSums(t, p)).passes; };
    int typeMin = 64, typeMax = -1, powerMin = 64;
    for (int t = 0; t < 64; ++t)
        if (passes(t, 63)) typeMin = std::min(typeMin, t), typeMax = std::max(typeMax, t);
    for (int p = 63; typeMin <= typeMax && p >= 0 && passes(typeMin, p); --p) powerMin = p;
    bool every = true;
    for (int t = 0; t < 64; ++t) {
        for (int p = 0; p < 64; ++p) {
            const bool inRanges = t >= typeMin && t <= typeMax && p >= powerMin;
            if (passes(t, p) != inRanges) return std::nullopt;
            every = every && inRanges;
        }
    }
    plan.everyHiddenPowerPasses = every;
    int reach = 0;
    if (every) {
        for (std::size_t j = 0; j < static_cast<std::size_t>(plan.bounds.tests); ++j)
            reach = std::max<int>(reach, plan.bounds.offset[j]);
    } else {
        for (const uint8_t offset : plan.statOffset) reach = std::max<int>(reach, offset);
    }
    plan.lastOutput = plan.frames.last + reach;
    if (plan.lastOutput > kShortTwistLastOutput) return std::nullopt;
    plan.typeSumMin = typeMin;
    plan.typeSumMax = typeMax;
    plan.powerSumMin = powerMin;
    return plan;
}

IvSieveLaneKernel ivSieveLaneKernelFor(CpuDispatch dispatch) {
#if TARN_X86
    if (dispatch.level >= CpuLevel::Avx512) return buildIvSieveWordsAvx512;
    if (dispatch.level >= CpuLevel::Avx2) return buildIvSieveWordsAvx2;
#else
    (void)dispatch;
#endif
    return nullptr;
}

}  // namespace tarn
