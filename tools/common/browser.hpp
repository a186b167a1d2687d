// The user's default browser, for `tarn serve --open`.
#pragma once

#include <string>

namespace tarn_tools {

// Opens `url` in the default browser without waiting for it: xdg-open on
// Linux, the shell's "open" (ShellExecuteW) on Windows. False when that
// could not be started.
bool openInBrowser(const std::string& url);

}  // namespace tarn_tools
