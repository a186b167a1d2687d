#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "common/wide_text_win32.hpp"
#include "engine/stop_signals.hpp"
#include "web/serve_platform.hpp"

namespace tarn_web {

// The console handlers of tarn search: the first Ctrl-C, Ctrl-Break or
// closing of the console is recorded (a second ends the process at once).
void prepareServeStop() { tarn_cli::installStopHandlers(); }

void waitForServeStop() {
    while (tarn_cli::stopSignal() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void openInBrowser(const std::string& url) {
    // The shell may take a moment to start the browser: the server does not wait.
    std::thread([url] {
        const std::wstring wide = tarn_tools::wideFromUtf8(url);
        const auto started = reinterpret_cast<INT_PTR>(
            ::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        if (started <= 32)  // the documented failure values
            std::fprintf(stderr, "tarn serve: no browser could be started for the page; open the address above by hand\n");
    }).detach();
}

}  // namespace tarn_web
