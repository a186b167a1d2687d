#include "engine/stop_signals.hpp"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace tarn_cli {
namespace {

std::atomic<int> received{0};
std::atomic<bool> seenInterrupt{false}, seenBreak{false};
static_assert(std::atomic<int>::is_always_lock_free);

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT: {
            // As with SIGINT on Linux, the second of a kind ends the process
            // at once: FALSE hands it to the default handler.
            auto& seen = event == CTRL_C_EVENT ? seenInterrupt : seenBreak;
            if (seen.exchange(true)) return FALSE;
            int none = 0;
            received.compare_exchange_strong(none, event == CTRL_C_EVENT ? SIGINT : SIGBREAK);
            return TRUE;
        }
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: {
            int none = 0;
            received.compare_exchange_strong(none, SIGTERM);
            // The process ends as soon as this returns, so it does not:
            // the search stops, writes its journal and summary and
            // returns from main, which ends every thread, this one too.
            // Should that take longer than the system waits (5 seconds for
            // a closed window), the journal still holds the last whole
            // units and --resume goes on from there.
            ::Sleep(INFINITE);
            return TRUE;
        }
        default: return FALSE;
    }
}

}  // namespace

void installStopHandlers() { ::SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

int stopSignal() { return received.load(); }

const char* stopName(int signal) {
    switch (signal) {
        case SIGBREAK: return "Ctrl-Break";
        case SIGTERM: return "closing the console";
        default: return "Ctrl-C";
    }
}

}  // namespace tarn_cli
