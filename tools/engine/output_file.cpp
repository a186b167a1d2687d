#include "engine/output_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tarn_cli {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;

}  // namespace

std::string describeOpenFailure(const std::string& path, int error) {
    namespace fs = std::filesystem;
    const fs::path p(path);
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::error_code ec;
    if (error == ENOENT && !fs::exists(folder, ec)) return "the folder " + folder.string() + " does not exist";
    if (error == ENOTDIR) return folder.string() + " is not a folder";
    if (error == EISDIR) return path + " is a directory";
    return std::strerror(error);
}

bool inUseByAnother(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // releases the lock if it was taken
    return busy;
}

OutputFile::OutputFile(const std::string& path, Mode mode) : path_(path) {
    if (mode != Mode::Keep) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
        created_ = fd_ >= 0;
    }
    if (fd_ < 0 && (mode == Mode::Keep || errno == EEXIST)) fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) throw OutputError("cannot create " + path + ": " + describeOpenFailure(path, errno));
    try {
        prepare(mode);
    } catch (const OutputError&) {
        ::close(fd_);
        throw;
    }
    buffer_.reserve(kBufferSize);
}

void OutputFile::prepare(Mode mode) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail("cannot inspect");
    regular_ = S_ISREG(st.st_mode);
    if (!regular_) return;  // /dev/null or a pipe may serve many: no lock, no length
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) throw OutputError(path_ + " is in use by another search");
        fail("cannot lock");
    }
    if (mode == Mode::Replace && ::ftruncate(fd_, 0) != 0) fail("cannot empty");
    length_ = mode == Mode::Replace ? 0 : static_cast<uint64_t>(st.st_size);
    sumKnown_ = length_ == 0;
    if (::lseek(fd_, static_cast<off_t>(length_), SEEK_SET) < 0) fail("cannot seek in");
}

OutputFile::~OutputFile() {
    // A destructor cannot report: callers flush (and see the errors) first.
    if (fd_ >= 0) {
        try {
            flush();
        } catch (const OutputError&) {
        }
        ::close(fd_);
    }
}

void OutputFile::fail(const char* what) const {
    throw OutputError(std::string(what) + " " + path_ + ": " + std::strerror(errno));
}

void OutputFile::write(std::string_view bytes) {
    if (!sumKnown_) rehash();
    sum_.add(bytes);
    length_ += bytes.size();
    if (buffer_.size() + bytes.size() > kBufferSize) flush();
    if (bytes.size() >= kBufferSize)
        writeAll(bytes);  // a big block goes straight to the file
    else
        buffer_.append(bytes);
}

void OutputFile::flush() {
    // The buffer is emptied even when the write fails: nothing is retried.
    try {
        writeAll(buffer_);
    } catch (const OutputError&) {
        buffer_.clear();
        throw;
    }
    buffer_.clear();
}

void OutputFile::writeAll(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            fail("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
}

void OutputFile::sync() {
    flush();
    if (regular_ && ::fsync(fd_) != 0) fail("cannot sync");
}

void OutputFile::truncate(uint64_t length) {
    flush();
    if (!regular_) return;
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) fail("cannot truncate");
    if (::lseek(fd_, static_cast<off_t>(length), SEEK_SET) < 0) fail("cannot seek in");
    if (length == length_) return;
    length_ = length;
    if (length == markedLength_) {
        sum_ = marked_;
        sumKnown_ = true;
    } else {
        sumKnown_ = length == 0;
        if (sumKnown_) sum_.reset();
    }
}

void OutputFile::resumeAt(uint64_t length, const RunningChecksum& prefix) {
    truncate(length);
    sum_ = marked_ = prefix;
    sumKnown_ = true;
    markedLength_ = length;
}

uint64_t OutputFile::checksum() {
    if (!sumKnown_) rehash();
    return sum_.value();
}

uint64_t OutputFile::mark() {
    if (!sumKnown_) rehash();
    marked_ = sum_;
    markedLength_ = length_;
    return marked_.value();
}

void OutputFile::rehash() {
    flush();
    const int in = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) fail("cannot read back");
    sum_.reset();
    std::string block(std::min<uint64_t>(kBufferSize, length_), '\0');
    uint64_t at = 0;
    while (at < length_) {
        const auto want = static_cast<std::size_t>(std::min<uint64_t>(block.size(), length_ - at));
        const ssize_t n = ::pread(in, block.data(), want, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;  // shorter than written: changed under us
            break;
        }
        sum_.add(std::string_view(block.data(), static_cast<std::size_t>(n)));
        at += static_cast<uint64_t>(n);
    }
    const int error = errno;
    ::close(in);
    if (at < length_) {
        errno = error;
        fail("cannot read back");
    }
    sumKnown_ = true;
}

uint64_t OutputFile::sizeOnDisk() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace tarn_cli
