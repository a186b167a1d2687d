// SIGINT and SIGTERM as a request to stop: the handlers only record the
// signal; the search polls it and stops its units.
#pragma once

namespace tarn_cli {

// Installs the handlers. A second signal of the same kind ends the process
// at once (the handler is reset after the first). SIGXFSZ is ignored.
void installStopHandlers();

// The first stop signal received, or 0.
int stopSignal();

// The exit status for a search stopped by `signal`: 128 + its number.
inline int exitStatusFor(int signal) { return 128 + signal; }

}  // namespace tarn_cli
