// rand_s (the system's RtlGenRandom behind msvcrt) is declared only with this.
#define _CRT_RAND_S
#include <stdlib.h>
#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <thread>

#include "common/wide_text_win32.hpp"
#include "engine/stop_signals.hpp"
#include "web/serve_platform.hpp"

namespace tarn_web {

// The console handlers of tarn search: the first Ctrl-C, Ctrl-Break or
// closing of the console is recorded (a second ends the process at once).
void prepareServeStop() { tarn_engine::installStopHandlers(); }

void waitForServeStop() {
    while (tarn_engine::stopSignal() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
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

bool secureRandomBytes(unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; i += 4) {
        unsigned int word = 0;
        if (rand_s(&word) != 0) return false;
        for (std::size_t b = 0; b < 4 && i + b < count; ++b) bytes[i + b] = static_cast<unsigned char>(word >> (8 * b));
    }
    return true;
}

void keepNewFilesPrivate() {}

bool makePrivateFolder(const std::filesystem::path& folder) { return std::filesystem::create_directories(folder); }

bool othersMayRead(const std::filesystem::path&, unsigned& mode) {
    mode = 0;
    return false;
}

void writePrivateFileDurably(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) throw std::system_error(std::make_error_code(std::errc::io_error), "cannot write a job file");
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);  // MoveFileEx, replacing
    if (ec) throw std::system_error(ec, "cannot replace a job file");
}

}  // namespace tarn_web
