// From a mask of the lanes that passed to the positions they stand for: the
// last step of every vector position kernel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn {

// Writes p + l for every set bit l of `lanes`, lowest first, at out[n] on,
// and returns the new count.
inline std::size_t appendLanePositions(unsigned lanes, int32_t p, int32_t* out, std::size_t n) {
    for (; lanes != 0; lanes &= lanes - 1) out[n++] = p + __builtin_ctz(lanes);
    return n;
}

}  // namespace tarn
