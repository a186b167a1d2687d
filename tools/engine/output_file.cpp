/*
 * Writes a search's output through two pending stores, a buffer that copies and a queue of
 * borrowed pieces, and keeps a running checksum beside the length. write() empties the queue
 * before it takes bytes and queue() empties the buffer, so at most one of the two holds bytes and
 * the file gets them in call order. length_ and sum_ count bytes when they are handed over, not
 * when they reach the file. The sum of a file that already had bytes stays unknown until something
 * needs it; then rehash() reads them back.
 */
#include "engine/output_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/utf8_path.hpp"

namespace tarn_cli {
namespace {

using tarn_tools::NativeFile;

constexpr std::size_t kBufferSize = 1 << 20;
constexpr std::size_t kPiecesPerWrite = 1024;  // IOV_MAX on Linux

}  // namespace

std::optional<std::string> danglingLink(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path p = tarn_tools::utf8Path(path);
    std::error_code ec;
    // symlink_status looks at the link itself while exists follows it, so the two together pick
    // out a link whose target is missing.
    if (!fs::is_symlink(fs::symlink_status(p, ec)) || fs::exists(p, ec)) return std::nullopt;
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) return std::nullopt;
    return path + " points to " + tarn_tools::utf8String(target) + ", which does not exist";
}

std::string describeOpenFailure(const std::string& path, int error) {
    namespace fs = std::filesystem;
    // On a link to nothing, exclusive creation fails with EEXIST because the name is taken, and a
    // plain open with ENOENT, so both are looked into.
    if (error == ENOENT || error == EEXIST)
        if (auto link = danglingLink(path)) return *link;
    const fs::path p = tarn_tools::utf8Path(path);
    // For out/a.txt this is out; a bare a.txt has no parent path and stands in the current folder.
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string folderName = tarn_tools::utf8String(folder);
    std::error_code ec;
    if (error == ENOENT && !fs::exists(folder, ec)) return "the folder " + folderName + " does not exist";
    if (error == ENOTDIR) return folderName + " is not a folder";
    if (error == EISDIR) return path + " is a directory";
    return std::strerror(error);
}

bool inUseByAnother(const std::string& path) {
    NativeFile file;
    // A file that cannot be opened counts as not in use, and so does a lock attempt that fails for
    // another reason.
    if (!file.open(path, NativeFile::Open::Probe)) return false;
    return file.lockExclusive() == NativeFile::Lock::HeldElsewhere;  // closing releases a lock taken
}

OutputFile::OutputFile(const std::string& path, Mode mode) : path_(path) {
    // Creation is tried first, so created_ is true only when this call made the file. After it
    // only EEXIST leads to opening what is there; other errors go straight to the message.
    if (mode != Mode::Keep) created_ = file_.open(path, NativeFile::Open::WriteCreateNew);
    if (!file_.isOpen() && (mode == Mode::Keep || errno == EEXIST)) file_.open(path, NativeFile::Open::Write);
    if (!file_.isOpen()) throw OutputError("cannot create " + path + ": " + describeOpenFailure(path, errno));
    try {
        prepare(mode);
    } catch (const OutputError&) {
        // The destructor does not run for an object whose constructor throws, so the file is
        // closed here.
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
    length_ = mode == Mode::Replace ? 0 : *size;
    // sum_ still stands at its start, which is right for zero bytes. A file with bytes in it is
    // not read here, only when its sum is first needed.
    sumKnown_ = length_ == 0;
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
    // A checksum can only be carried on from the sum of all earlier bytes, so those of a kept file
    // are read before length_ and sum_ move.
    if (!sumKnown_) rehash();
    writeQueued();  // queued pieces came first
    sum_.add(bytes);
    length_ += bytes.size();
    // With 1,000,000 bytes buffered, 100,000 more would pass 1,048,576, so the buffer goes out
    // first and then holds the 100,000. A block of the full size or more always finds the buffer
    // empty after this line, which keeps the order when it is written directly.
    if (buffer_.size() + bytes.size() > kBufferSize) flush();
    if (bytes.size() >= kBufferSize)
        writeAll(bytes);  // a big block goes straight to the file
    else
        buffer_.append(bytes);
}

void OutputFile::queue(std::string_view bytes) {
    // Empty pieces are left out, so each gathered write has bytes to deliver and a result of 0
    // means no progress.
    if (bytes.empty()) return;
    if (!sumKnown_) rehash();
    writeBuffer();  // buffered bytes came first
    sum_.add(bytes);
    length_ += bytes.size();
    queued_.push_back(bytes);
    queuedBytes_ += bytes.size();
}

// The queue is emptied even when the write fails: nothing is retried.
void OutputFile::writeQueued() {
    if (queued_.empty()) return;
    std::vector<std::string_view> pieces;
    pieces.reserve(std::min(queued_.size(), kPiecesPerWrite));
    try {
        // 2,500 pieces go out as 1,024, 1,024 and 452. Each group is a copy of the views, because
        // writePieces() trims them as it goes.
        for (std::size_t first = 0; first < queued_.size(); first += kPiecesPerWrite) {
            pieces.assign(queued_.begin() + static_cast<std::ptrdiff_t>(first),
                          queued_.begin() + static_cast<std::ptrdiff_t>(std::min(queued_.size(), first + kPiecesPerWrite)));
            writePieces(pieces);
        }
    } catch (const OutputError&) {
        queued_.clear();
        queuedBytes_ = 0;
        throw;
    }
    queued_.clear();
    queuedBytes_ = 0;
}

// Every byte of `pieces`, going on after a short write where it stopped.
void OutputFile::writePieces(std::vector<std::string_view>& pieces) {
    std::size_t at = 0;
    while (at < pieces.size()) {
        const long long n = file_.writeGathered(pieces.data() + at, pieces.size() - at);
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO stands in for it in the message.
            if (n == 0) errno = EIO;
            fail("cannot write");
        }
        // With pieces of 10, 20 and 30 bytes and 15 written, the first is passed over, 5 bytes are
        // cut from the second, and the next call starts with its other 15.
        auto left = static_cast<std::size_t>(n);
        while (at < pieces.size() && left >= pieces[at].size()) left -= pieces[at++].size();
        if (left > 0) pieces[at].remove_prefix(left);
    }
}

void OutputFile::flush() {
    writeQueued();
    writeBuffer();
}

void OutputFile::writeBuffer() {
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

void OutputFile::sync() {
    flush();
    if (regular_ && !file_.sync()) fail("cannot sync");
}

void OutputFile::syncData() {
    flush();
    syncWritten();
}

void OutputFile::syncWritten() {
    if (regular_ && !file_.syncData()) fail("cannot sync");
}

void OutputFile::truncate(uint64_t length) {
    flush();
    if (!regular_) return;
    if (!file_.truncateAt(length)) fail("cannot truncate");
    // Nothing is cut at the present length, so the sum stays as it was, known or not.
    if (length == length_) return;
    length_ = length;
    if (length == markedLength_) {
        sum_ = marked_;
        sumKnown_ = true;
    } else {
        // A sum cannot be run backwards. A cut to zero starts it afresh; otherwise it stays
        // unknown until the next checksum(), mark(), write() or queue() reads the file.
        sumKnown_ = length == 0;
        if (sumKnown_) sum_.reset();
    }
}

void OutputFile::resumeAt(uint64_t length, const RunningChecksum& prefix) {
    truncate(length);
    // Set after truncate(), which may have declared the sum unknown.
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
    // length_ already counts pending bytes, so they must be in the file before it is read up to
    // there.
    flush();
    NativeFile in;
    if (!in.open(path_, NativeFile::Open::Read)) fail("cannot read back");
    sum_.reset();
    std::string block(std::min<uint64_t>(kBufferSize, length_), '\0');
    uint64_t at = 0;
    while (at < length_) {
        const auto want = static_cast<std::size_t>(std::min<uint64_t>(block.size(), length_ - at));
        // Read by offset through a handle of its own, which leaves the write position of file_
        // alone.
        const long long n = in.readAt(block.data(), want, at);
        if (n <= 0) {
            if (n == 0) errno = EIO;  // shorter than written: changed under us
            break;
        }
        sum_.add(std::string_view(block.data(), static_cast<std::size_t>(n)));
        at += static_cast<uint64_t>(n);
    }
    // Closing may change errno, so the reason for a failed read is kept across it.
    const int error = errno;
    in.close();
    if (at < length_) {
        errno = error;
        fail("cannot read back");
    }
    sumKnown_ = true;
}

uint64_t OutputFile::sizeOnDisk() const {
    // A size that cannot be had is given as 0.
    return file_.size().value_or(0);
}

}  // namespace tarn_cli
