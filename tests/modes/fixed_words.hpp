// Words chosen by a test for the position rules, read as words.u(i) like the
// table of a seed. Words not set are 0; reading past the last one throws.
// WordsOf reads words a test made in bulk the same way.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tarn::testing {

struct FixedWords {
    std::array<uint32_t, 16> w{};

    uint32_t u(int64_t i) const { return w.at(static_cast<std::size_t>(i)); }
};

struct WordsOf {
    const std::vector<uint32_t>& w;

    uint32_t u(int64_t i) const { return w.at(static_cast<std::size_t>(i)); }
};

}  // namespace tarn::testing
