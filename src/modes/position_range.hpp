// The positions of the linear congruential stream that a position search
// walks for every seed.
#pragma once

#include <cstdint>

#include "search/request.hpp"

namespace tarn {

struct PositionRange {
    int32_t first;
    int32_t last;

    bool empty() const { return first > last; }
};

// advanceMin to the effective advanceMax. A negative advanceMin would read
// before position 0, so the walk starts at 0 instead.
inline PositionRange positionRange(const SearchRequest& r) {
    return {r.advanceMin < 0 ? 0 : r.advanceMin, r.effectiveAdvanceMax()};
}

}  // namespace tarn
