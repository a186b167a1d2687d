// The platform layer of the result file: create or truncate a file for
// exclusive writing.
#pragma once

#include <cstdint>
#include <cstdio>

namespace tarn {

// Opens `name` for binary writing, created or truncated to nothing, held for
// exclusive use until closed; nullptr when it cannot be had. Binary, so the
// bytes written are the bytes on disk on every platform.
//
// Windows: a share mode that denies every other open, for reading or writing.
// POSIX has no mandatory sharing modes: the file is locked with flock(),
// taken before the truncation, so a file that another search (or any program
// that honours flock) holds is neither truncated nor written. Programs that
// open the file without asking for the lock are not stopped.
std::FILE* openExclusive(const char* name);

// Cuts the open file back to `length` bytes; false when that fails.
bool truncateFile(std::FILE* file, uint64_t length);

}  // namespace tarn
