// IV frames: where six individual values are cut from the MT19937 outputs.
#pragma once

#include <cstdint>

#include "seed/iv.hpp"
#include "seed/mt19937.hpp"

namespace tarn {

// The frames a request examines. Only frames whose outputs all exist (0 to
// 623) are examined: a negative frame, or one past 618 (617 when shifted),
// would read outside the outputs, so the range is cut to the frames that fit.
struct IvFrameRange {
    int first = 0;
    int last = -1;
    bool shifted = false;

    bool empty() const { return first > last; }
    // The highest output the range reads, or -1 when it reads none.
    int lastOutput() const { return empty() ? -1 : last + (shifted ? 6 : 5); }
};

constexpr IvFrameRange ivFrameRange(int32_t ivFrameMin, int32_t ivFrameMax, bool shifted) {
    const int32_t highest = kMtOutputs - 1 - (shifted ? 6 : 5);
    IvFrameRange r;
    r.shifted = shifted;
    r.first = ivFrameMin < 0 ? 0 : (ivFrameMin > highest + 1 ? highest + 1 : ivFrameMin);
    r.last = ivFrameMax > highest ? highest : (ivFrameMax < -1 ? -1 : ivFrameMax);
    return r;
}

// H, A, B, C, D, S of frame d: outputs d to d + 5, or with the shifted order
// outputs d + 1, d + 2, d + 3, d + 6, d + 4, d + 5.
inline IvSet ivSetAt(const MtState& mt, int d, bool shifted) {
    if (!shifted)
        return {static_cast<int32_t>(mt.fiveBits(d)),     static_cast<int32_t>(mt.fiveBits(d + 1)),
                static_cast<int32_t>(mt.fiveBits(d + 2)), static_cast<int32_t>(mt.fiveBits(d + 3)),
                static_cast<int32_t>(mt.fiveBits(d + 4)), static_cast<int32_t>(mt.fiveBits(d + 5))};
    return {static_cast<int32_t>(mt.fiveBits(d + 1)), static_cast<int32_t>(mt.fiveBits(d + 2)),
            static_cast<int32_t>(mt.fiveBits(d + 3)), static_cast<int32_t>(mt.fiveBits(d + 6)),
            static_cast<int32_t>(mt.fiveBits(d + 4)), static_cast<int32_t>(mt.fiveBits(d + 5))};
}

}  // namespace tarn
