// The upper words that a position search reads for one seed, made straight
// from the seed: only positions first to last + reach, and no 64-bit states
// (the table's fill writes both, from position 0, to a fixed extent). The
// searches that read words only use this instead of the seed's table, which
// then is never filled for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "modes/position_range.hpp"
#include "seed/lcg.hpp"
#include "seed/lcg_fill.hpp"

namespace tarn {

class PositionWords {
public:
    // Each word XOR `flip` (see LcgUpperFill).
    PositionWords(PositionRange range, int reach, uint32_t flip = 0)
        : fill_(activeLcgUpperFill()),
          flip_(flip),
          toFirst_(LcgJump::steps(range.empty() ? 0 : static_cast<uint64_t>(range.first))),
          first_(range.first),
          count_(range.empty() ? 0 : static_cast<std::size_t>(int64_t{range.last} + reach - range.first + 1)),
          words_(range.empty() ? 0 : static_cast<std::size_t>(range.first) + count_) {}

    // The words of the seed whose state at position 0 is `seed`.
    void make(uint64_t seed) {
        if (count_ != 0) fill_(toFirst_.apply(seed), words_.data() + first_, count_, flip_);
    }

    // Indexed by position: data()[p] = U(p) XOR flip for first <= p <= last + reach.
    const uint32_t* data() const { return words_.data(); }

private:
    LcgUpperFill fill_;
    uint32_t flip_;
    LcgJump toFirst_;  // position 0 to the range's first, once per search
    int32_t first_;
    std::size_t count_;
    std::vector<uint32_t> words_;
};

}  // namespace tarn
