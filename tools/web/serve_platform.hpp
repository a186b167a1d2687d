// What tarn serve asks of the system: waiting for the user to stop it,
// opening its page in the default browser, and random bytes for its token.
#pragma once

#include <cstddef>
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

// Fills `bytes` from the system's cryptographic source (getrandom on Linux,
// rand_s on Windows); false when it cannot. Nothing from the file system
// takes part, so no file a user can write can make a token predictable.
bool secureRandomBytes(unsigned char* bytes, std::size_t count);

}  // namespace tarn_web
