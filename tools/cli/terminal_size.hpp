// The size of the terminal a stream is on, and whether it changed.
#pragma once

#include <cstddef>
#include <optional>

namespace tarn_cli {

struct TerminalSize {
    std::size_t columns = 80, rows = 24;
};

// The size of the terminal on `fd`; none when `fd` is not a terminal.
// COLUMNS and LINES stand in when the terminal does not say.
std::optional<TerminalSize> terminalSize(int fd);

// Starts noting SIGWINCH; terminalResized() then tells, once per resize,
// that the size is to be read again.
void watchTerminalResizes();
bool terminalResized();

}  // namespace tarn_cli
