// A request to stop: SIGINT and SIGTERM on Linux; Ctrl-C, Ctrl-Break and
// closing the console window on Windows, recorded as SIGINT, SIGBREAK and
// SIGTERM. The first only records the signal, and the search polls it and
// stops its units; a second ends the process at once, after one line
// saying what state the output is in.
#pragma once

#include <cstddef>
#include <string>

namespace tarn_engine {

// Installs the handlers. A second stop signal (of either kind) prints the
// stop-at-once message and ends the process as that signal does. SIGXFSZ
// is ignored.
void installStopHandlers();

// The first stop signal received, or 0.
int stopSignal();

// What the user did, for messages: "SIGINT", "SIGTERM"; on Windows
// "Ctrl-C", "Ctrl-Break", "closing the console".
const char* stopName(int signal);

// What a second stop signal says after "tarn: stopped at once by a second
// SIGINT: " (the state of the output, what to do); empty for nothing. Set
// from one thread at a time.
void setStopAtOnceMessage(const std::string& text);

// The exit status for a search stopped by `signal`: 128 + its number.
inline int exitStatusFor(int signal) { return 128 + signal; }

// For the platform's handlers (stop_signals_posix.cpp, _win32.cpp).
namespace stop_detail {

// Records `signal` as the stop; false when a stop was recorded before.
bool recordStop(int signal);

// Writes "tarn: stopped at once by a second NAME: MESSAGE" and a line end
// through `write`, when a message is set. Calls nothing but `write`, so it
// may run in a signal handler.
void sayStoppedAtOnce(const char* name, void (*write)(const char* text, std::size_t length));

}  // namespace stop_detail

}  // namespace tarn_engine
