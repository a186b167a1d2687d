#include "common/console.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <initializer_list>

namespace tarn_tools {
namespace {

UINT outputCodePageBefore = 0;

void restoreOutputCodePage() { ::SetConsoleOutputCP(outputCodePageBefore); }

HANDLE consoleOf(std::FILE* stream) {
    const intptr_t handle = ::_get_osfhandle(::_fileno(stream));
    return handle == -1 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(handle);
}

}  // namespace

void prepareConsole() {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    // The code page belongs to the console window, which outlives tarn:
    // the one the user had is put back when tarn ends.
    outputCodePageBefore = ::GetConsoleOutputCP();
    if (outputCodePageBefore != 0 && outputCodePageBefore != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
        std::atexit(restoreOutputCodePage);
    // The status line redraws itself with CR and "erase to the end of the
    // line"; Windows 10 and later consoles understand it once asked.
    for (std::FILE* stream : {stdout, stderr}) {
        const HANDLE h = consoleOf(stream);
        DWORD mode = 0;
        if (h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode))
            ::SetConsoleMode(h, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

// _isatty is true for the null device too; only a console has a mode.
bool isTerminal(std::FILE* stream) {
    DWORD mode = 0;
    const HANDLE h = consoleOf(stream);
    return h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode) != 0;
}

// CONOUT$ is the console window, not a redirected standard output.
const char* standardOutputPath() { return nullptr; }

}  // namespace tarn_tools
