// What tarn serve asks of the system: waiting for the user to stop it, and
// opening its page in the default browser.
#pragma once

#include <string>

namespace tarn_web {

// Readies the stop, before any thread starts. Linux: SIGINT and SIGTERM are
// blocked (every thread inherits that) to be waited for, and SIGPIPE is
// ignored. Windows: Ctrl-C, Ctrl-Break and closing the console are caught.
void prepareServeStop();

// Blocks until the user stops the server.
void waitForServeStop();

// Opens `url` in the default browser (xdg-open on Linux, the shell's
// "open" on Windows) without waiting for it; says on stderr when that
// cannot be done.
void openInBrowser(const std::string& url);

}  // namespace tarn_web
