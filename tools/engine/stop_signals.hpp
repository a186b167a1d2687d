// A request to stop: SIGINT and SIGTERM on Linux; Ctrl-C, Ctrl-Break and
// closing the console window on Windows, recorded as SIGINT, SIGBREAK and
// SIGTERM. The handlers only record it; the search polls it and stops its
// units.
#pragma once

namespace tarn_cli {

// Installs the handlers. A second signal of the same kind ends the process
// at once (the handler is reset after the first). SIGXFSZ is ignored.
void installStopHandlers();

// The first stop signal received, or 0.
int stopSignal();

// What the user did, for messages: "SIGINT", "Ctrl-Break", ...
const char* stopName(int signal);

// The exit status for a search stopped by `signal`: 128 + its number.
inline int exitStatusFor(int signal) { return 128 + signal; }

}  // namespace tarn_cli
