#include "common/native_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarn_tools {
namespace {

int descriptor(intptr_t handle) { return static_cast<int>(handle); }

int flagsFor(NativeFile::Open how) {
    switch (how) {
        case NativeFile::Open::Write: return O_WRONLY;
        case NativeFile::Open::WriteCreate: return O_WRONLY | O_CREAT;
        case NativeFile::Open::AppendFresh: return O_WRONLY | O_CREAT | O_TRUNC | O_APPEND;
        case NativeFile::Open::Append: return O_WRONLY | O_APPEND;
    }
    return O_WRONLY;
}

}  // namespace

bool NativeFile::open(const std::string& utf8Path, Open how) {
    close();
    const int fd = ::open(utf8Path.c_str(), flagsFor(how) | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    handle_ = fd;
    append_ = how == Open::AppendFresh || how == Open::Append;  // O_APPEND does it here
    return true;
}

void NativeFile::close() {
    if (handle_ != kNone) ::close(descriptor(handle_));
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
    if (::flock(descriptor(handle_), LOCK_EX | LOCK_NB) == 0) return Lock::Taken;
    return errno == EWOULDBLOCK ? Lock::HeldElsewhere : Lock::Failed;
}

bool NativeFile::truncateAt(uint64_t length) {
    return ::ftruncate(descriptor(handle_), static_cast<off_t>(length)) == 0 && seekTo(length);
}

bool NativeFile::seekTo(uint64_t offset) {
    return ::lseek(descriptor(handle_), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

long long NativeFile::writeSome(const char* bytes, std::size_t count) {
    ssize_t n;
    do {
        n = ::write(descriptor(handle_), bytes, count);
    } while (n < 0 && errno == EINTR);
    return n;
}

bool mayWrite(const std::string& utf8Path, bool isFolder) {
    return ::access(utf8Path.c_str(), isFolder ? W_OK | X_OK : W_OK) == 0;
}

}  // namespace tarn_tools
