#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarn_tools {

// Standard base64 with padding; nullopt for text that is not base64.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace tarn_tools
