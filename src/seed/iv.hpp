// Six individual values and what is derived from them.
#pragma once

#include <array>
#include <cstdint>

#include "seed/lcg.hpp"

namespace tarn {

// H, A, B, C, D, S (stat index 0 to 5).
using IvSet = std::array<int32_t, 6>;
// Six maxima, then six minima, each in the order H..S; both inclusive.
using IvBounds = std::array<int32_t, 12>;

constexpr bool ivInBounds(const IvBounds& bounds, int stat, int32_t v) {
    return bounds[6 + stat] <= v && v <= bounds[stat];
}

constexpr bool ivSetInBounds(const IvBounds& bounds, const IvSet& iv) {
    for (int i = 0; i < 6; ++i)
        if (!ivInBounds(bounds, i, iv[i])) return false;
    return true;
}

namespace detail {
// Weights of the six stats in the hidden-power sums: S before C and D.
inline constexpr std::array<int, 6> kHiddenPowerWeight{1, 2, 4, 16, 32, 8};

// C++ remainder semantics: a negative value gives a remainder of 0 or below.
template <typename Bit>
constexpr int weightedBits(const IvSet& iv, Bit bit) {
    int sum = 0;
    for (int i = 0; i < 6; ++i)
        if (bit(iv[i])) sum += kHiddenPowerWeight[i];
    return sum;
}
}  // namespace detail

constexpr int hiddenPowerKind(const IvSet& iv) {
    const int x = detail::weightedBits(iv, [](int32_t v) { return v % 2 == 1; });
    return x * 15 / 63;
}

constexpr int hiddenPowerPower(const IvSet& iv) {
    const int y = detail::weightedBits(iv, [](int32_t v) { return v % 4 >= 2; });
    return y * 40 / 63 + 30;
}

// Nature index 0 to 24 of a random word.
constexpr int natureIndex(uint32_t word) { return static_cast<int>(scaleWord(word, 25)); }

// The low 16 bits of (v >> 16) ^ v ^ a ^ b are at most 7.
constexpr bool rareTest(int32_t a, int32_t b, uint32_t v) {
    const uint32_t x = (v >> 16) ^ v ^ static_cast<uint32_t>(a) ^ static_cast<uint32_t>(b);
    return (x & 0xFFFF) <= 7;
}

}  // namespace tarn
