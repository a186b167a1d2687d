// SHA-1 compression of the one-block seed message.
#pragma once

#include <array>
#include <cstdint>

namespace tarn {

using Sha1Block = std::array<uint32_t, 16>;
using Sha1Digest = std::array<uint32_t, 5>;

// One compression from the standard initial values (the plain reference).
Sha1Digest sha1CompressPortable(const Sha1Block& block);

}  // namespace tarn
