/*
 * Takes the result file by lock first and empties it second, all on one descriptor.
 */
#include "search/exclusive_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarn {

std::FILE* openExclusive(const char* name) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) ::close(fd);
    return file;
}

bool truncateFile(std::FILE* file, uint64_t length) {
    // Bytes still in the stdio buffer are not cut.
    return ::ftruncate(::fileno(file), static_cast<off_t>(length)) == 0;
}

}  // namespace tarn
