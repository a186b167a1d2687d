// The standard streams as tarn uses them: bytes as on Linux, UTF-8 text in
// a console, and what the status line needs to know about the terminal.
#pragma once

#include <cstdio>

namespace tarn_tools {

// Once, at the start of main. On Windows: stdin, stdout and stderr in
// binary (no line-end translation, so `tarn show` and `tarn example` give
// the bytes they give on Linux), console output in UTF-8 (the console's
// code page is put back at exit) and escape sequences on. Nothing on Linux.
void prepareConsole();

// A terminal or console window, not a file, a pipe or the null device.
bool isTerminal(std::FILE* stream);

// The width of the terminal in columns; 0 when it is not one or unknown.
int terminalColumns(std::FILE* stream);

}  // namespace tarn_tools
