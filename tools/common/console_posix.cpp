#include "common/console.hpp"

#include <unistd.h>

namespace tarn_tools {

void prepareConsole() {}

bool isTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

}  // namespace tarn_tools
