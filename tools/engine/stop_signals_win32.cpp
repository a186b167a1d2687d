#include <windows.h>

#include <csignal>

#include "engine/stop_signals.hpp"

namespace tarn_engine {
namespace {

void writeToStderr(const char* text, std::size_t length) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
}

int signalFor(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT: return SIGINT;
        case CTRL_BREAK_EVENT: return SIGBREAK;
        default: return SIGTERM;  // the console closed, logoff, shutdown
    }
}

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
        event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT)
        return FALSE;
    const int signal = signalFor(event);
    if (!stop_detail::recordStop(signal)) {
        // A second stop, as on Linux: the line, then FALSE hands the event
        // to the default handler, which ends the process at once.
        stop_detail::sayStoppedAtOnce(stopName(signal), writeToStderr);
        return FALSE;
    }
    if (signal == SIGTERM) {
        // The process ends as soon as this returns, so it does not: the
        // search stops, writes its journal and summary and returns from
        // main, which ends every thread, this one too. Should that take
        // longer than the system waits (5 seconds for a closed window),
        // the journal still holds the last whole units, and --resume goes
        // on from there.
        ::Sleep(INFINITE);
    }
    return TRUE;
}

}  // namespace

void installStopHandlers() { ::SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

const char* stopName(int signal) {
    switch (signal) {
        case SIGBREAK: return "Ctrl-Break";
        case SIGTERM: return "closing the console";
        default: return "Ctrl-C";
    }
}

}  // namespace tarn_engine
