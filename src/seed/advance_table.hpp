// The linear congruential stream of one seed, stored by position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "seed/checked_access.hpp"
#include "seed/lcg_fill.hpp"

namespace tarn {

class AdvanceTable {
public:
    // Storage for at least `capacity` positions, allocated once per search.
    explicit AdvanceTable(std::size_t capacity);

    // Position 0 is the seed, position i + 1 = lcgStep(position i), up to
    // lastPosition (at least 0). The table grows when the fill would not fit.
    void fill(uint64_t seed, int64_t lastPosition);
    // Makes sure positions 0 to n hold the current seed's values. The table
    // never grows past kMaxPositions: a fill or extension beyond throws
    // std::length_error, which ends the search as an allocation failure does
    // (far words are reached by LcgJump, not by the table).
    void extendTo(int64_t n);

    static constexpr int64_t kMaxPositions = int64_t{1} << 24;

    // U(i): the upper word at position i, for 0 <= i < filledEnd().
    uint32_t u(int64_t i) const {
        TARN_CHECK(i >= 0 && i < filledEnd_);
        return upper_[static_cast<std::size_t>(i)];
    }
    // The upper words from position 0, valid below filledEnd().
    const uint32_t* upperWords() const { return upper_.data(); }
    uint64_t state(int64_t i) const {
        TARN_CHECK(i >= 0 && i < filledEnd_);
        return states_[static_cast<std::size_t>(i)];
    }
    int64_t filledEnd() const { return filledEnd_; }
    std::size_t capacity() const { return upper_.size(); }

private:
    void ensureCapacity(int64_t positions);
    void compute(int64_t from, int64_t to);

    LcgFill fillRun_ = activeLcgFill();  // chosen once per table
    std::vector<uint64_t> states_;
    std::vector<uint32_t> upper_;
    int64_t filledEnd_;
};

}  // namespace tarn
