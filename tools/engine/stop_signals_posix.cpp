#include "engine/stop_signals.hpp"

#include <atomic>
#include <csignal>

namespace tarn_cli {
namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onStopSignal(int signal) {
    int none = 0;
    received.compare_exchange_strong(none, signal);
}

}  // namespace

void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A file size limit (ulimit -f) makes a write fail with EFBIG, reported
    // as any failed write, instead of killing the process mid-line.
    std::signal(SIGXFSZ, SIG_IGN);
}

int stopSignal() { return received.load(); }

const char* stopName(int signal) { return signal == SIGTERM ? "SIGTERM" : "SIGINT"; }

}  // namespace tarn_cli
