#include "engine/stop_signals.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

namespace tarn_cli {
namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Two message buffers: the setter fills the one not in use, then publishes
// it, so the handler never reads a half-written message.
constexpr std::size_t kMessageMax = 1024;
char messages[2][kMessageMax];
std::size_t messageLengths[2];
std::atomic<int> activeMessage{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void writeAll(const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

void writeText(const char* text) { writeAll(text, std::strlen(text)); }

extern "C" void onStopSignal(int signal) {
    int none = 0;
    if (received.compare_exchange_strong(none, signal)) return;
    // A second stop: only async-signal-safe calls from here on.
    const int active = activeMessage.load();
    if (active >= 0) {
        writeText("tarn: stopped at once by a second ");
        writeText(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        writeText(": ");
        writeAll(messages[active], messageLengths[active]);
        writeText("\n");
    }
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    ::raise(signal);  // delivered as the handler returns: the process ends as that signal ends it
}

}  // namespace

void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Each handler blocks the other stop signal, so the two never race.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A file size limit (ulimit -f) makes a write fail with EFBIG, reported
    // as any failed write, instead of killing the process mid-line.
    std::signal(SIGXFSZ, SIG_IGN);
}

int stopSignal() { return received.load(); }

void setStopAtOnceMessage(const std::string& text) {
    if (text.empty()) {
        activeMessage.store(-1);
        return;
    }
    const int next = activeMessage.load() == 0 ? 1 : 0;
    const std::size_t length = std::min(text.size(), kMessageMax);
    std::memcpy(messages[next], text.data(), length);
    messageLengths[next] = length;
    activeMessage.store(next);
}

}  // namespace tarn_cli
