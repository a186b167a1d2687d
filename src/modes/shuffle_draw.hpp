// The draw of the shuffle-match search: six numbers drawn without
// replacement from 0..51, one word per draw, and the test of the drawn
// numbers against the wanted ones.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>

#include "seed/lcg.hpp"

namespace tarn {

inline constexpr int kDrawPool = 52;
inline constexpr int kDrawCount = 6;

using DrawnNumbers = std::array<uint8_t, kDrawCount>;

// Fixed storage reused for every position: the list is refilled, never
// reallocated.
class ShuffleDraw {
public:
    // The draw starting at position p reads the words p to p + 5.
    template <class Words>
    const DrawnNumbers& drawAt(const Words& words, int64_t p) {
        std::iota(list_.begin(), list_.end(), uint8_t{0});
        for (int j = 0; j < kDrawCount; ++j) {
            const auto left = static_cast<uint32_t>(kDrawPool - j);
            const uint32_t i = scaleWord(words.u(p + j), left);
            drawn_[static_cast<std::size_t>(j)] = list_[i];
            // Close the gap: the remaining entries stay in ascending order.
            std::copy(list_.begin() + i + 1, list_.begin() + left, list_.begin() + i);
        }
        return drawn_;
    }

private:
    std::array<uint8_t, kDrawPool> list_{};
    DrawnNumbers drawn_{};
};

// The wanted numbers as a set: entry w other than 0 asks for w - 1.
class WantedNumbers {
public:
    explicit WantedNumbers(const std::array<int32_t, 6>& wantedDraws) {
        for (const int32_t w : wantedDraws) {
            if (w == 0) continue;
            if (w < 1 || w > kDrawPool)
                reachable_ = false;  // a number outside 0..51 is never drawn
            else
                mask_ |= uint64_t{1} << (w - 1);
        }
    }

    bool matches(const DrawnNumbers& drawn) const {
        if (!reachable_) return false;
        uint64_t seen = 0;
        for (const uint8_t n : drawn) seen |= uint64_t{1} << n;
        return (seen & mask_) == mask_;
    }

private:
    uint64_t mask_ = 0;
    bool reachable_ = true;
};

}  // namespace tarn
