#include "common/console.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

namespace tarn_tools {

void prepareConsole() {}

bool isTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

int terminalColumns(std::FILE* stream) {
    struct winsize size {};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

}  // namespace tarn_tools
