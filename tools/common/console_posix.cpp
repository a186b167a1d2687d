/*
 * Answers from the stream's file descriptor; the streams need no preparation here.
 */
#include "common/console.hpp"

#include <unistd.h>

namespace tarn_tools {

void prepareConsole() {}

bool isTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

const char* standardOutputPath() { return "/dev/stdout"; }

}  // namespace tarn_tools
