/*
 * Expands one second's block with the scalar SHA-1 schedule, for lane kernels to XOR with their
 * point rows.
 */
#include "seed/sha1_rows.hpp"

#include <algorithm>
#include <array>

namespace tarn {

void sha1LaneSecondRow(const Sha1Block& base, uint32_t word9, Sha1RowChunk* chunks) {
    std::array<uint32_t, 80> w{};
    std::copy(base.begin(), base.end(), w.begin());
    // Point rows bring in words 5 and 12 by XOR, so base's own values must not remain.
    w[5] = 0;
    w[9] = word9;
    w[12] = 0;
    for (std::size_t t = 16; t < 80; ++t) {
        const uint32_t x = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16];
        w[t] = x << 1 | x >> 31;
    }
    auto* row = reinterpret_cast<uint32_t*>(chunks->bytes);
    row[0] = word9;
    // 1 + 64 words are 260 bytes, so the caller must provide five chunks.
    std::copy(w.begin() + 16, w.end(), row + 1);
}

}  // namespace tarn
