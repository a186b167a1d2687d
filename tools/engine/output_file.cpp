#include "engine/output_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tarn_cli {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;
constexpr std::size_t kPiecesPerWrite = 1024;  // IOV_MAX on Linux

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

OutputFile::OutputFile(const std::string& path, Mode mode) : path_(path) {
    const int flags = O_WRONLY | O_CLOEXEC | (mode == Mode::Replace ? O_CREAT : 0);
    fd_ = ::open(path.c_str(), flags, 0666);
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
    length_ = mode == Mode::Keep ? static_cast<uint64_t>(st.st_size) : 0;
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
    length_ += bytes.size();
    if (buffer_.size() + bytes.size() > kBufferSize) flush();
    if (bytes.size() >= kBufferSize)
        writeAll(bytes);  // a big block goes straight to the file
    else
        buffer_.append(bytes);
}

void OutputFile::writeGathered(std::span<const std::string_view> pieces) {
    flush();
    std::vector<iovec> vectors;
    vectors.reserve(std::min(pieces.size(), kPiecesPerWrite));
    for (std::size_t first = 0; first < pieces.size(); first += kPiecesPerWrite) {
        vectors.clear();
        for (std::size_t i = first; i < pieces.size() && i < first + kPiecesPerWrite; ++i) {
            if (pieces[i].empty()) continue;
            vectors.push_back(iovec{const_cast<char*>(pieces[i].data()), pieces[i].size()});
            length_ += pieces[i].size();
        }
        writeVectors(vectors);
    }
}

// Every byte of `vectors`, going on after a short write where it stopped.
void OutputFile::writeVectors(std::vector<iovec>& vectors) {
    std::size_t at = 0;
    while (at < vectors.size()) {
        const ssize_t n = ::writev(fd_, vectors.data() + at, static_cast<int>(vectors.size() - at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            fail("cannot write");
        }
        auto left = static_cast<std::size_t>(n);
        while (at < vectors.size() && left >= vectors[at].iov_len) left -= vectors[at++].iov_len;
        if (left > 0) {
            vectors[at].iov_base = static_cast<char*>(vectors[at].iov_base) + left;
            vectors[at].iov_len -= left;
        }
    }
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

void OutputFile::truncate(uint64_t length) {
    flush();
    if (!regular_) return;
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) fail("cannot truncate");
    if (::lseek(fd_, static_cast<off_t>(length), SEEK_SET) < 0) fail("cannot seek in");
    length_ = length;
}

uint64_t OutputFile::sizeOnDisk() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace tarn_cli
