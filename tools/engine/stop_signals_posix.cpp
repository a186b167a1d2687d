#include <unistd.h>

#include <csignal>

#include "engine/stop_signals.hpp"

namespace tarn_engine {
namespace {

void writeToStderr(const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

extern "C" void onStopSignal(int signal) {
    if (stop_detail::recordStop(signal)) return;
    // A second stop: only async-signal-safe calls from here on.
    stop_detail::sayStoppedAtOnce(stopName(signal), writeToStderr);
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

const char* stopName(int signal) { return signal == SIGTERM ? "SIGTERM" : "SIGINT"; }

}  // namespace tarn_engine
