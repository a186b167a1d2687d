/*
 * Asks the console for its window size on each call and keeps no state, which is why a resize is
 * reported every time.
 */
#include <windows.h>

#include "cli/terminal_size.hpp"
#include "common/console.hpp"

namespace tarn_cli {

// The visible window of the console, not its scroll-back buffer.
std::optional<TerminalSize> terminalSize(std::FILE* stream) {
    if (!tarn_tools::isTerminal(stream)) return std::nullopt;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE console = ::GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    // Stays at 80 by 24 if the query fails.
    TerminalSize size;
    if (::GetConsoleScreenBufferInfo(console, &info)) {
        // The window's edges are inclusive: Left 0 and Right 119 make 120 columns.
        size.columns = static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
        size.rows = static_cast<std::size_t>(info.srWindow.Bottom - info.srWindow.Top + 1);
    }
    return size;
}

void watchTerminalResizes() {}

bool terminalResized() { return true; }

}  // namespace tarn_cli
