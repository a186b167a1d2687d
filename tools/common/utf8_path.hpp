// Paths are UTF-8 inside the tools, on every platform. A std::string turned
// into a std::filesystem::path directly is read in the narrow code page of
// Windows, which mangles every non-ASCII name; these two conversions say
// UTF-8 instead (and cost nothing on Linux, where both are bytes).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarn_tools {

inline std::filesystem::path utf8Path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8String(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace tarn_tools
