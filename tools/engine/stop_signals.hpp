// SIGINT and SIGTERM as a request to stop: the first only records the
// signal, and the search polls it and stops its units; a second ends the
// process at once, after one line saying what state the output is in.
#pragma once

#include <string>

namespace tarn_cli {

// Installs the handlers. A second stop signal (of either kind) prints the
// stop-at-once message and ends the process as that signal does. SIGXFSZ
// is ignored.
void installStopHandlers();

// The first stop signal received, or 0.
int stopSignal();

// What a second stop signal says after "tarn: stopped at once by a second
// SIGINT: " (the state of the output, what to do); empty for nothing. Set
// from one thread at a time.
void setStopAtOnceMessage(const std::string& text);

// The exit status for a search stopped by `signal`: 128 + its number.
inline int exitStatusFor(int signal) { return 128 + signal; }

}  // namespace tarn_cli
