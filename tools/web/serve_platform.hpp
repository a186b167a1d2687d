// What tarn serve asks of the system: waiting for the user to stop it,
// opening its page in the default browser, random bytes for its token, and
// files that only their owner reads.
#pragma once

#include <cstddef>
#include <filesystem>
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

// Every file and folder the process creates from now on is its owner's
// alone, whatever the umask it was started with (Linux: umask 077, set
// before any thread starts; the engine's result, journal and CSV and the
// index's side files are made so without a mode of their own). Windows:
// nothing, files there take the folder's permissions.
void keepNewFilesPrivate();

// Creates `folder` and its parents as needed; a folder made here is 0700
// (set explicitly, not left to the umask). True when it was created.
bool makePrivateFolder(const std::filesystem::path& folder);

// Whether users other than the owner may enter or read `folder` (a mode
// with any group or other bit; never on Windows).
bool othersMayRead(const std::filesystem::path& folder, unsigned& mode);

// Replaces `path` with `text` so that a crash leaves the old file or the
// new one, never a part: a temporary file beside it (mode 0600), synced to
// the disk, renamed over it, and the folder synced. Throws
// std::system_error naming no path when that cannot be done.
void writePrivateFileDurably(const std::filesystem::path& path, const std::string& text);

}  // namespace tarn_web
