// A word source for the position rules: the words of a few positions, set by
// hand, read through u(i) like the table of a seed.
#pragma once

#include <array>
#include <cstdint>

namespace tarn::testing {

struct FixedWords {
    std::array<uint32_t, 16> w{};

    uint32_t u(int64_t i) const { return w[static_cast<std::size_t>(i)]; }
};

}  // namespace tarn::testing
