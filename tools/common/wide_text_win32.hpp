// UTF-8 and the UTF-16 of the Windows wide-character calls (Windows only).
#pragma once

#include <string>
#include <string_view>

namespace tarn_tools {

std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);

// Sets errno to the nearest meaning of a Windows error code, so that the
// tools' messages read the same on every platform.
void setErrnoFromWindowsError(unsigned long error);

}  // namespace tarn_tools
