// Words chosen by a test for the position rules, read as words.u(i) like the
// table of a seed. Words not set are 0; reading past the last one throws.
#pragma once

#include <array>
#include <cstdint>

namespace tarn::testing {

struct FixedWords {
    std::array<uint32_t, 16> w{};

    uint32_t u(int64_t i) const { return w.at(static_cast<std::size_t>(i)); }
};

}  // namespace tarn::testing
