// The known name closest to a mistyped one, for "did you mean ...?".
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarn_tools {

// Equal but for the case of ASCII letters.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// Levenshtein distance, ignoring case; "-" and "_" count as the same.
std::size_t editDistance(std::string_view a, std::string_view b);

// The nearest of `known` to `name`, when it is near enough to be the one
// meant (at most a third of the name's length changed, and at least 1).
std::optional<std::string> nearestName(std::string_view name, std::span<const std::string_view> known);

}  // namespace tarn_tools
