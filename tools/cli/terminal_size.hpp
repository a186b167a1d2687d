// The size of the terminal a stream is on, and whether it changed.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>

namespace tarn_cli {

struct TerminalSize {
    std::size_t columns = 80, rows = 24;
};

// The size of the terminal `stream` is on; none when it is not one.
// COLUMNS and LINES stand in when the terminal does not say.
std::optional<TerminalSize> terminalSize(std::FILE* stream);

// Starts noting SIGWINCH; terminalResized() then tells, once per resize,
// that the size is to be read again (on Windows, which has no such signal,
// always: the console's size is cheap to read).
void watchTerminalResizes();
bool terminalResized();

}  // namespace tarn_cli
