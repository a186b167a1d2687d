/*
 * Implements the file calls directly on POSIX descriptors, which the class keeps widened in its
 * handle. Reads and writes go through one helper that repeats them after a signal, and may still
 * do less than asked, so the caller has to continue from the number returned. The free functions
 * work on paths; creating a unique file, replacing the target with it and syncing the folder are
 * the steps of an atomic replace, in that order.
 */
#include "common/native_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace tarn_tools {
namespace {

int descriptor(intptr_t handle) { return static_cast<int>(handle); }

int flagsFor(NativeFile::Open how) {
    switch (how) {
        case NativeFile::Open::Read: return O_RDONLY;
        case NativeFile::Open::Probe: return O_RDONLY | O_NONBLOCK;
        case NativeFile::Open::Write: return O_WRONLY;
        case NativeFile::Open::WriteCreateNew: return O_WRONLY | O_CREAT | O_EXCL;
        case NativeFile::Open::Append: return O_WRONLY | O_APPEND;
        case NativeFile::Open::AppendCreateNew: return O_WRONLY | O_CREAT | O_EXCL | O_APPEND;
    }
    return O_RDONLY;
}

// Retries a call cut short by a signal.
template <typename Call>
long long retried(Call call) {
    long long n;
    do {
        n = call();
    } while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace

bool NativeFile::open(const std::string& utf8Path, Open how) {
    close();
    // O_CLOEXEC keeps the descriptor out of programs this process starts; an inherited copy would
    // hold the lock on after close(). The mode counts only when a file is created, and the umask
    // narrows it.
    const int fd = ::open(utf8Path.c_str(), flagsFor(how) | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    handle_ = fd;
    append_ = how == Open::Append || how == Open::AppendCreateNew;  // O_APPEND does it here
    return true;
}

void NativeFile::close() {
    if (handle_ != kNone) ::close(descriptor(handle_));
    // Marks it closed, so a second close() or the destructor can't close a number the system has
    // since given to another file.
    handle_ = kNone;
}

bool NativeFile::isRegular() const {
    struct stat st {};
    return ::fstat(descriptor(handle_), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<uint64_t> NativeFile::size() const {
    struct stat st {};
    if (::fstat(descriptor(handle_), &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

NativeFile::Lock NativeFile::lockExclusive() {
    // flock ties the lock to this opening of the file, so a second open in the same process is
    // refused too.
    if (::flock(descriptor(handle_), LOCK_EX | LOCK_NB) == 0) return Lock::Taken;
    return errno == EWOULDBLOCK ? Lock::HeldElsewhere : Lock::Failed;
}

bool NativeFile::truncateAt(uint64_t length) {
    // ftruncate leaves the position alone. Cut from 100 bytes to 60 without the seek, a file at
    // position 100 would get its next write there, after 40 zero bytes.
    return ::ftruncate(descriptor(handle_), static_cast<off_t>(length)) == 0 && seekTo(length);
}

bool NativeFile::seekTo(uint64_t offset) {
    return ::lseek(descriptor(handle_), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

long long NativeFile::readSome(char* into, std::size_t count) {
    return retried([&] { return ::read(descriptor(handle_), into, count); });
}

long long NativeFile::readAt(char* into, std::size_t count, uint64_t offset) {
    // pread leaves the file position as it was, so this can be mixed with readSome().
    return retried([&] { return ::pread(descriptor(handle_), into, count, static_cast<off_t>(offset)); });
}

long long NativeFile::writeSome(const char* bytes, std::size_t count) {
    return retried([&] { return ::write(descriptor(handle_), bytes, count); });
}

long long NativeFile::writeGathered(const std::string_view* pieces, std::size_t count) {
    // On the stack: this runs for every flush of a search's lines.
    iovec vectors[IOV_MAX];
    // writev refuses more than IOV_MAX pieces. With a limit of 1024, a call with 3000 passes the
    // first 1024 and the result counts only their bytes.
    const std::size_t n = std::min<std::size_t>(count, IOV_MAX);
    for (std::size_t i = 0; i < n; ++i) vectors[i] = iovec{const_cast<char*>(pieces[i].data()), pieces[i].size()};
    return retried([&] { return ::writev(descriptor(handle_), vectors, static_cast<int>(n)); });
}

bool NativeFile::sync() { return ::fsync(descriptor(handle_)) == 0; }

bool NativeFile::syncData() {
#if defined(__APPLE__)
    return ::fsync(descriptor(handle_)) == 0;  // no fdatasync there
#else
    return ::fdatasync(descriptor(handle_)) == 0;
#endif
}

bool mayWrite(const std::string& utf8Path, bool isFolder) {
    // Creating an entry in a folder needs search permission as well as write permission.
    return ::access(utf8Path.c_str(), isFolder ? W_OK | X_OK : W_OK) == 0;
}

bool createUniqueFile(std::string& pattern, const std::string& permissionsOf) {
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    // mkstemp gives 0600; a new file gets 0666 less the umask.
    struct stat old {};
    // The umask can be read only by setting it, so it is put back at once. fchmod ignores it,
    // hence the masking by hand: 0666 with a umask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, ::stat(permissionsOf.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~mask));
    ::close(fd);
    return true;
}

bool replaceFile(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

// A rename works on open files here, so the held file needs no closing; its lock stays with the
// replaced file, not the new one.
bool replaceFile(const std::string& from, const std::string& to, NativeFile&) { return replaceFile(from, to); }

bool removeFile(const std::string& utf8Path) { return ::unlink(utf8Path.c_str()) == 0 || errno == ENOENT; }

bool syncFolder(const std::string& utf8Path) {
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    // close() may change errno, and the caller needs the one from fsync.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

}  // namespace tarn_tools
