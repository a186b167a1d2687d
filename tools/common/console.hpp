// The standard streams as tarn uses them: bytes as on Linux, UTF-8 text in
// a console, and whether a stream is a terminal.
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

// A path that opens standard output, whatever it is redirected to
// ("/dev/stdout"), or nullptr where there is none (Windows).
const char* standardOutputPath();

}  // namespace tarn_tools
