// The draw of the shuffle-match search: six numbers drawn without
// replacement from 0..51, one word per draw, and the test of the drawn
// numbers against the wanted ones.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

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
        // One block copy and a move per draw: half the time of refilling and
        // shifting entry by entry.
        std::memcpy(list_.data(), kAscending.data(), kDrawPool);
        for (int j = 0; j < kDrawCount; ++j) {
            const auto left = static_cast<uint32_t>(kDrawPool - j);
            const uint32_t i = scaleWord(words.u(p + j), left);
            drawn_[static_cast<std::size_t>(j)] = list_[i];
            // Close the gap: the remaining entries stay in ascending order.
            std::memmove(list_.data() + i, list_.data() + i + 1, left - i - 1);
        }
        return drawn_;
    }

    // The same draw without the list and without data-dependent branches.
    // Draw j takes index i_j of the numbers left; its number is i_j raised
    // by one for each earlier draw k, taken from the latest back to the
    // first, whose index i_k it has reached (d >= i_k): undoing the removals
    // one by one, each removal at index i_k moved every later entry down by
    // one. The numbers depend on the indices only, not on each other.
    template <class Words>
    const DrawnNumbers& drawFastAt(const Words& words, int64_t p) {
        uint32_t index[kDrawCount];
        for (int j = 0; j < kDrawCount; ++j) {
            index[j] = scaleWord(words.u(p + j), static_cast<uint32_t>(kDrawPool - j));
            uint32_t d = index[j];
            for (int k = j - 1; k >= 0; --k) d += d >= index[k] ? 1u : 0u;
            drawn_[static_cast<std::size_t>(j)] = static_cast<uint8_t>(d);
        }
        return drawn_;
    }

private:
    using DrawList = std::array<uint8_t, kDrawPool>;
    static constexpr DrawList kAscending = [] {
        DrawList list{};
        for (int n = 0; n < kDrawPool; ++n) list[static_cast<std::size_t>(n)] = static_cast<uint8_t>(n);
        return list;
    }();

    DrawList list_{};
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

    bool reachable() const { return reachable_; }
    uint64_t mask() const { return mask_; }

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
