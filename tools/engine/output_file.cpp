#include "engine/output_file.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/utf8_path.hpp"

namespace tarn_cli {
namespace {

using tarn_tools::NativeFile;

constexpr std::size_t kBufferSize = 1 << 20;

}  // namespace

std::string describeOpenFailure(const std::string& path, int error) {
    namespace fs = std::filesystem;
    const fs::path p = tarn_tools::utf8Path(path);
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string folderName = tarn_tools::utf8String(folder);
    std::error_code ec;
    if (error == ENOENT && !fs::exists(folder, ec)) return "the folder " + folderName + " does not exist";
    if (error == ENOTDIR) return folderName + " is not a folder";
    if (error == EISDIR) return path + " is a directory";
    return std::strerror(error);
}

OutputFile::OutputFile(const std::string& path, Mode mode) : path_(path) {
    if (!file_.open(path, mode == Mode::Replace ? NativeFile::Open::WriteCreate : NativeFile::Open::Write))
        throw OutputError("cannot create " + path + ": " + describeOpenFailure(path, errno));
    try {
        prepare(mode);
    } catch (const OutputError&) {
        file_.close();
        throw;
    }
    buffer_.reserve(kBufferSize);
}

void OutputFile::prepare(Mode mode) {
    regular_ = file_.isRegular();
    if (!regular_) return;  // /dev/null or a pipe may serve many: no lock, no length
    switch (file_.lockExclusive()) {
        case NativeFile::Lock::Taken: break;
        case NativeFile::Lock::HeldElsewhere: throw OutputError(path_ + " is in use by another search");
        case NativeFile::Lock::Failed: fail("cannot lock");
    }
    if (mode == Mode::Replace && !file_.truncateAt(0)) fail("cannot empty");
    const auto size = file_.size();
    if (!size) fail("cannot inspect");
    length_ = mode == Mode::Keep ? *size : 0;
    if (!file_.seekTo(length_)) fail("cannot seek in");
}

OutputFile::~OutputFile() {
    // A destructor cannot report: callers flush (and see the errors) first.
    if (file_.isOpen()) {
        try {
            flush();
        } catch (const OutputError&) {
        }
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
        const long long n = file_.writeSome(bytes.data() + done, bytes.size() - done);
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
    if (!file_.truncateAt(length)) fail("cannot truncate");
    length_ = length;
}

uint64_t OutputFile::sizeOnDisk() const {
    return file_.size().value_or(0);
}

}  // namespace tarn_cli
