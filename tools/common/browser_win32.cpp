#include "common/browser.hpp"

#include <windows.h>
#include <shellapi.h>

#include "common/wide_text_win32.hpp"

namespace tarn_tools {

bool openInBrowser(const std::string& url) {
    // Above 32: the shell started the program registered for the URL.
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", wideFromUtf8(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

}  // namespace tarn_tools
