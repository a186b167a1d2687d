#include "common/utf8_arguments.hpp"

#include <windows.h>
#include <shellapi.h>

#include "common/wide_text_win32.hpp"

namespace tarn_tools {

// The wide command line, split by the system's own rules (quotes and
// backslashes as every Windows program reads them). Should that fail, the
// narrow argv is kept.
Utf8Arguments::Utf8Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide != nullptr) {
        for (int i = 0; i < count; ++i) texts_.push_back(utf8FromWide(wide[i]));
        ::LocalFree(wide);
    } else {
        for (int i = 0; i < argc; ++i) texts_.emplace_back(argv[i]);
    }
    for (auto& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
}

}  // namespace tarn_tools
