/*
 * Reduces a request's value, nature, hidden-power and personality conditions to compares on raw
 * words, so that positions can be judged without extracting a value or dividing. lcgIvScanPlan
 * runs once per request; a kernel picked by lcgIvScanFor then applies the plan to runs of words.
 * The portable kernel filters on the narrowest range and hands the survivors to passesAll. A plan
 * marked never may lack the range that fails, so a kernel must check that flag before anything
 * else.
 */
#include "modes/lcg_iv_scan.hpp"

#include <algorithm>

#include "modes/lcg_iv_rules.hpp"

namespace tarn {
namespace {

// Where each stat's bit goes in the hidden-power sums x and y: H 1, A 2,
// B 4, C 16, D 32, S 8.
constexpr int kHiddenPowerBit[6] = {0, 1, 2, 4, 5, 3};

// The nature index k is the word within [ceil(k 2^32 / 25), ceil((k + 1) 2^32 / 25) - 1].
constexpr uint32_t firstWordOfNature(uint64_t k) { return static_cast<uint32_t>(((k << 32) + 24) / 25); }

}  // namespace

LcgIvScanPlan lcgIvScanPlan(const SearchRequest& r) {
    LcgIvScanPlan plan;
    const auto add = [&plan](bool nature, int offset, uint32_t low, uint32_t high) {
        plan.ranges[static_cast<std::size_t>(plan.rangeCount++)] = {static_cast<uint8_t>(nature),
                                                                    static_cast<uint8_t>(offset), low, high - low};
    };
    for (int s = 0; s < 6; ++s) {
        // Upper bounds sit at entries 0 to 5 and lower bounds at 6 to 11. Bounds of 30 to 31 give
        // low 0xF0000000 and span 0x0FFFFFFF.
        const int32_t lo = std::max<int32_t>(r.ivBounds[static_cast<std::size_t>(6 + s)], 0);
        const int32_t hi = std::min<int32_t>(r.ivBounds[static_cast<std::size_t>(s)], 31);
        if (lo > hi) plan.never = true;
        if (lo > hi || (lo == 0 && hi == 31)) continue;
        add(false, s, static_cast<uint32_t>(lo) << 27, static_cast<uint32_t>(hi) << 27 | 0x07FFFFFFu);
    }
    if (r.natureWanted >= 1) {
        // Wanted natures count from 1, and anything below 1 accepts all. The end of nature 24 is
        // set outright because the next start, 2^32, does not fit in 32 bits.
        const int64_t k = int64_t{r.natureWanted} - 1;
        if (k > 24)
            plan.never = true;
        else
            add(true, 0, firstWordOfNature(static_cast<uint64_t>(k)),
                k == 24 ? 0xFFFFFFFFu : firstWordOfNature(static_cast<uint64_t>(k + 1)) - 1);
    }
    // A smaller span passes fewer words: one exact value (2^27 words) goes ahead of a nature
    // (about 1.28 * 2^27), which goes ahead of two adjacent values.
    std::stable_sort(plan.ranges.begin(), plan.ranges.begin() + plan.rangeCount,
                     [](const LcgIvScanPlan::WordRange& a, const LcgIvScanPlan::WordRange& b) { return a.span < b.span; });

    // Power and type are monotone in y and x: a threshold and a range.
    plan.minY = 64;
    // A minimum power of 31 gives minY 2, as 1 * 40 / 63 is 0 and 2 * 40 / 63 is 1. Above 70 no y
    // qualifies and minY stays 64.
    for (uint32_t y = 0; y < 64 && plan.minY == 64; ++y)
        if (static_cast<int32_t>(y * 40 / 63 + 30) >= r.hiddenPowerMin) plan.minY = y;
    if (plan.minY == 64) plan.never = true;
    if (r.hiddenPowerType != -1) {
        plan.typeLow = 64;
        plan.typeHigh = 0;
        // Type 1, for example, takes x from 5 to 8; a type outside 0 to 15 matches no x and leaves
        // typeLow at 64.
        for (uint32_t x = 0; x < 64; ++x) {
            if (static_cast<int32_t>(x * 15 / 63) != r.hiddenPowerType) continue;
            plan.typeLow = std::min(plan.typeLow, x);
            plan.typeHigh = x;
        }
        if (plan.typeLow == 64) plan.never = true;
    }
    plan.hiddenPower = plan.minY > 0 || plan.typeLow > 0 || plan.typeHigh < 63;

    // A kind above 2 lists nothing (LcgIvRules::listsAnything).
    if (r.lcgPidKind > 2) plan.never = true;
    plan.pidKind = r.lcgPidKind == 1 || r.lcgPidKind == 2 ? r.lcgPidKind : 0;
    plan.idXor = static_cast<uint32_t>(r.lcgIdA ^ r.lcgIdB);
    return plan;
}

namespace {

// Whether position i passes every test of the plan.
bool passesAll(const LcgIvScanPlan& plan, const uint32_t* ivWords, const uint32_t* natureWords, std::size_t i) {
    const uint32_t* w = ivWords + i;
    for (int t = 0; t < plan.rangeCount; ++t) {
        const LcgIvScanPlan::WordRange& range = plan.ranges[static_cast<std::size_t>(t)];
        // A word below low wraps round to a difference larger than span, so one compare checks
        // both ends.
        if ((range.nature ? natureWords[i] : w[range.offset]) - range.low > range.span) return false;
    }
    if (plan.hiddenPower) {
        uint32_t x = 0, y = 0;
        for (int s = 0; s < 6; ++s) {
            x |= (w[s] >> 27 & 1) << kHiddenPowerBit[s];
            y |= (w[s] >> 28 & 1) << kHiddenPowerBit[s];
        }
        if (y < plan.minY || x < plan.typeLow || x > plan.typeHigh) return false;
    }
    // Both words are read for either kind, so a rare test needs ivWords to hold count + 9 words.
    return plan.pidKind == 0 ||
           rareTest(static_cast<int32_t>(plan.idXor), 0, lcgPersonalityValue(plan.pidKind, w[8], w[9]));
}

}  // namespace

std::size_t scanLcgIvPortable(const LcgIvScanPlan& plan, const uint32_t* ivWords, const uint32_t* natureWords,
                              std::size_t count, int32_t* out) {
    if (plan.never) return 0;
    // The most selective range alone first: most positions fail it.
    const LcgIvScanPlan::WordRange first = plan.rangeCount > 0 ? plan.ranges[0] : LcgIvScanPlan::WordRange{0, 0, 0, 0xFFFFFFFFu};
    const uint32_t* firstWords = first.nature ? natureWords : ivWords + first.offset;
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (firstWords[i] - first.low > first.span) continue;
        if (passesAll(plan, ivWords, natureWords, i)) out[n++] = static_cast<int32_t>(i);
    }
    return n;
}

LcgIvScanKernel lcgIvScanFor(CpuDispatch dispatch) {
#if TARN_X86
    if (dispatch.level >= CpuLevel::Avx2) return scanLcgIvAvx2;
#else
    (void)dispatch;
#endif
    return scanLcgIvPortable;
}

}  // namespace tarn
