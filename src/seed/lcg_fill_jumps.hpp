// The jumps that start the chains of the vector fills, laid out as columns
// that load straight into registers: lane i of a load from mul (add) at
// index i holds the multiplier (addend) of the jump of offset + i steps. A
// fill starts its chains with one vector multiply-add per register, with no
// scalar 64-bit multiply and no store of lanes reloaded as a vector.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "seed/lcg.hpp"

namespace tarn {

template <std::size_t N>
struct JumpColumns {
    alignas(64) std::array<uint64_t, N> mul{};
    alignas(64) std::array<uint64_t, N> add{};
};

template <std::size_t N, std::size_t Offset>
inline constexpr JumpColumns<N> kJumpColumns = [] {
    JumpColumns<N> columns;
    for (std::size_t i = 0; i < N; ++i) {
        columns.mul[i] = kLcgJumps<N + Offset>[i + Offset].mul;
        columns.add[i] = kLcgJumps<N + Offset>[i + Offset].add;
    }
    return columns;
}();

}  // namespace tarn
