#pragma once

#include <string>

namespace tarn_tools {

// Shift-JIS (code page 932) bytes as UTF-8, for showing result files.
// Bytes that do not decode are shown as U+FFFD.
std::string shiftJisToUtf8(const std::string& bytes);

}  // namespace tarn_tools
