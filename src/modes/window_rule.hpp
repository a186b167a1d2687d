// The four percentage windows of the window search: a trigger word below 5
// percent, a group from the top two bits of the next word, a band for the
// word after that and a threshold for the fourth word.
#pragma once

#include <array>
#include <cstdint>

#include "search/request.hpp"
#include "seed/lcg.hpp"

namespace tarn {

constexpr uint32_t percentOf(uint32_t word) { return scaleWord(word, 100); }

// The rule's windows as word ranges, for kernels that test raw words: a hit
// has U(p) <= triggerMax, U(p+2) - bandLow <= bandSpan (unsigned),
// bit U(p+1) >> 30 of groupMask set, and U(p+3) <= thresholdMax.
struct WindowWordBounds {
    uint32_t triggerMax;
    uint32_t bandLow;
    uint32_t bandSpan;
    uint32_t groupMask;
    uint32_t thresholdMax;
};

class WindowRule {
public:
    // The rule reads the words p to p + kReach.
    static constexpr int kReach = 3;
    // The largest trigger word: below 5 percent.
    static constexpr uint32_t kTriggerLimit = 214748364;
    static_assert(scaleWord(kTriggerLimit, 100) == 4 && scaleWord(kTriggerLimit + 1, 100) == 5);

    explicit WindowRule(const SearchRequest& r) : groupMask_(r.groupMask) {
        // Percentage bands 0 to 10; any other number tests no band.
        static constexpr std::array<std::array<uint32_t, 2>, 11> kBands{{
            {0, 0}, {1, 4}, {5, 19}, {20, 20}, {21, 24}, {25, 34}, {35, 59}, {60, 60}, {61, 64}, {65, 74}, {75, 99},
        }};
        // Threshold classes 1 to 4; any other number tests no threshold.
        static constexpr std::array<uint32_t, 4> kThresholds{5, 10, 30, 60};
        if (r.percentBand >= 0 && r.percentBand <= 10) {
            bandLow_ = kBands[static_cast<std::size_t>(r.percentBand)][0];
            bandHigh_ = kBands[static_cast<std::size_t>(r.percentBand)][1];
        }
        if (r.thresholdClass >= 1 && r.thresholdClass <= 4)
            thresholdLimit_ = kThresholds[static_cast<std::size_t>(r.thresholdClass - 1)];
    }

    WindowWordBounds wordBounds() const {
        const auto bandLow = static_cast<uint32_t>(firstWordScaledTo(bandLow_, 100));
        return {kTriggerLimit, bandLow, lastWordScaledTo(bandHigh_, 100) - bandLow, groupMask_ & 0xFu,
                thresholdLimit_ == 100 ? 0xFFFFFFFFu : lastWordScaledTo(thresholdLimit_ - 1, 100)};
    }

    // Words is anything with u(i), the upper word at position i.
    template <class Words>
    bool hitAt(const Words& words, int64_t p) const {
        if (percentOf(words.u(p)) >= 5) return false;
        const uint32_t band = percentOf(words.u(p + 2));
        if (band < bandLow_ || band > bandHigh_) return false;
        const uint32_t group = words.u(p + 1) >> 30;
        if (((groupMask_ >> group) & 1u) == 0) return false;
        return percentOf(words.u(p + 3)) < thresholdLimit_;
    }

private:
    uint32_t bandLow_ = 0;
    uint32_t bandHigh_ = 99;
    uint32_t groupMask_;  // bits 0 to 3 accept groups 0 to 3
    uint32_t thresholdLimit_ = 100;
};

}  // namespace tarn
