/*
 * Reads the terminal's size from the kernel and learns of changes through a signal handler that
 * sets one atomic flag. The flag starts out false, so the first size has to be read without
 * waiting for it.
 */
#include "cli/terminal_size.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace tarn_cli {
namespace {

// Set by the handler, taken by terminalResized(): the handler does nothing
// else.
std::atomic<bool> resized{false};

void onResize(int) { resized.store(true, std::memory_order_relaxed); }

// Takes whole decimal numbers from 1 to 99999: "120" gives 120, while "", "0" and "120x" give the
// fallback. "-5" wraps to a huge value and is refused too.
std::size_t fromEnvironment(const char* name, std::size_t otherwise) {
    const char* text = std::getenv(name);
    if (text == nullptr) return otherwise;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    return end != text && *end == '\0' && v > 0 && v < 100000 ? v : otherwise;
}

}  // namespace

std::optional<TerminalSize> terminalSize(std::FILE* stream) {
    const int fd = ::fileno(stream);
    if (::isatty(fd) == 0) return std::nullopt;
    TerminalSize size{fromEnvironment("COLUMNS", 80), fromEnvironment("LINES", 24)};
    struct winsize w {};
    if (::ioctl(fd, TIOCGWINSZ, &w) == 0) {
        // A terminal may report 0 for a size it does not know; the value from the environment then
        // stays.
        if (w.ws_col > 0) size.columns = w.ws_col;
        if (w.ws_row > 0) size.rows = w.ws_row;
    }
    return size;
}

void watchTerminalResizes() {
    struct sigaction action {};
    action.sa_handler = onResize;
    sigemptyset(&action.sa_mask);
    // System calls that can be restarted go on after a resize instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &action, nullptr);
}

// Read and cleared in one step, so a resize arriving in between is not lost.
bool terminalResized() { return resized.exchange(false, std::memory_order_relaxed); }

}  // namespace tarn_cli
