#include "seed/advance_table.hpp"

#include <stdexcept>

#include "seed/lcg_fill.hpp"

namespace tarn {

// Before the first fill the table holds the seed 0 at position 0, so an
// extension before any fill still steps from a defined state.
AdvanceTable::AdvanceTable(std::size_t capacity)
    : states_(capacity == 0 ? 1 : capacity), upper_(capacity == 0 ? 1 : capacity), filledEnd_(1) {}

void AdvanceTable::ensureCapacity(int64_t positions) {
    // Refused before any arithmetic on it: 16 M positions are 192 MB, and a
    // larger table would be zeroed page by page until the system kills the
    // process rather than fail an allocation.
    if (positions > kMaxPositions) throw std::length_error("AdvanceTable: position beyond the table's limit");
    const auto needed = static_cast<std::size_t>(positions);
    if (needed <= upper_.size()) return;
    // Grow geometrically so that a long run of extensions stays linear.
    std::size_t grown = upper_.size() * 2;
    if (grown < needed) grown = needed;
    states_.resize(grown);
    upper_.resize(grown);
}

void AdvanceTable::compute(int64_t from, int64_t to) {
    if (to < from) return;
    fillRun_(states_.data(), upper_.data(), static_cast<std::size_t>(from), static_cast<std::size_t>(to));
}

void AdvanceTable::fill(uint64_t seed, int64_t lastPosition) {
    if (lastPosition < 0) lastPosition = 0;
    if (lastPosition >= kMaxPositions) ensureCapacity(kMaxPositions + 1);  // throws
    ensureCapacity(lastPosition + 1);
    states_[0] = seed;
    upper_[0] = static_cast<uint32_t>(seed >> 32);
    compute(1, lastPosition);
    filledEnd_ = lastPosition + 1;
}

void AdvanceTable::extendTo(int64_t n) {
    if (n < filledEnd_) return;
    if (n >= kMaxPositions) ensureCapacity(kMaxPositions + 1);  // throws, without n + 1 overflowing
    ensureCapacity(n + 1);
    compute(filledEnd_, n);
    filledEnd_ = n + 1;
}

}  // namespace tarn
