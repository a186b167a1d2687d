/*
 * Connects a std::ostream to a temporary file beside the target. Bytes put into the stream gather
 * in the put area of Buffer, which drain() empties into the file when it is full or flushed. The
 * first failed write stays in error_, where commit() finds it however many stream calls came
 * between. committed_ tells the destructor whether the temporary name is still there to remove.
 */
#include "engine/replacing_file.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/utf8_path.hpp"
#include "engine/output_file.hpp"

namespace tarn_cli {
namespace {

using tarn_tools::NativeFile;

constexpr std::size_t kBufferBytes = 1 << 20;
constexpr std::size_t kUniqueChars = 6;  // XXXXXX

std::string folderOf(const std::string& path) {
    const auto p = tarn_tools::utf8Path(path);
    return p.has_parent_path() ? tarn_tools::utf8String(p.parent_path()) : std::string(".");
}

// Temporaries of `path` that no writer holds: left by one that was killed.
void removeAbandoned(const std::string& path) {
    namespace fs = std::filesystem;
    const std::string prefix = tarn_tools::utf8String(tarn_tools::utf8Path(replacingPrefix(path)).filename());
    std::error_code ec;
    // With ec given, a folder that cannot be opened makes an empty loop instead of an exception.
    for (const auto& entry : fs::directory_iterator(tarn_tools::utf8Path(folderOf(path)), ec)) {
        const std::string name = tarn_tools::utf8String(entry.path().filename());
        // For a.txt the prefix .a.txt.writing- has 15 characters, so only names of exactly 21 are
        // considered.
        if (name.size() != prefix.size() + kUniqueChars || !name.starts_with(prefix)) continue;
        const std::string found = tarn_tools::utf8String(entry.path());
        if (!inUseByAnother(found)) tarn_tools::removeFile(found);
    }
}

}  // namespace

// out/a.txt gives out/.a.txt.writing- in the same folder, since a rename cannot cross file
// systems.
std::string replacingPrefix(const std::string& path) {
    const auto p = tarn_tools::utf8Path(path);
    std::string hidden = ".";
    hidden += tarn_tools::utf8String(p.filename());
    hidden += ".writing-";
    return p.has_parent_path() ? tarn_tools::utf8String(p.parent_path() / tarn_tools::utf8Path(hidden)) : hidden;
}

ReplacingFile::Buffer::Buffer(NativeFile& file) : file_(file), bytes_(kBufferBytes, '\0') {
    setp(bytes_.data(), bytes_.data() + bytes_.size());
}

ReplacingFile::Buffer::int_type ReplacingFile::Buffer::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    // Called with eof there is no character to store, and success must be reported as something
    // other than eof.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int ReplacingFile::Buffer::sync() { return drain() ? 0 : -1; }

// Writes the put area out and empties it.
bool ReplacingFile::Buffer::drain() {
    // After a failed write nothing more goes out, so later bytes never land behind a gap.
    if (error_ != 0) return false;
    const char* at = pbase();
    while (at < pptr()) {
        const long long n = file_.writeSome(at, static_cast<std::size_t>(pptr() - at));
        if (n <= 0) {
            error_ = n == 0 ? EIO : errno;
            return false;
        }
        at += n;
    }
    setp(bytes_.data(), bytes_.data() + bytes_.size());
    return true;
}

// buffer_ refers to file_ and stream_ to buffer_, so the class has to declare them in this order.
ReplacingFile::ReplacingFile(const std::string& path) : path_(path), buffer_(file_), stream_(&buffer_) {
    removeAbandoned(path);
    temporary_ = replacingPrefix(path) + "XXXXXX";
    if (!tarn_tools::createUniqueFile(temporary_, path))
        throw OutputError("cannot create " + path + ": " + describeOpenFailure(temporary_, errno));
    // Held while it is written, so that another writer of the same name
    // does not take it for abandoned.
    if (!file_.open(temporary_, NativeFile::Open::Write) || file_.lockExclusive() != NativeFile::Lock::Taken) {
        const int error = errno;
        tarn_tools::removeFile(temporary_);
        throw OutputError("cannot create " + path + ": " + std::strerror(error));
    }
}

ReplacingFile::~ReplacingFile() {
    if (committed_) return;
    file_.close();
    tarn_tools::removeFile(temporary_);
}

void ReplacingFile::fail(const std::string& what, int error) {
    // An error of 0 means the stream failed with no failed write on record; strerror(0) would read
    // like success.
    throw OutputError(what + " " + path_ + ": " + std::strerror(error != 0 ? error : EIO));
}

void ReplacingFile::commit() {
    stream_.flush();
    if (!stream_ || buffer_.error() != 0) fail("cannot write", buffer_.error());
    // The bytes must be on the disk before the rename, or a crash could leave the name on a file
    // whose content never arrived.
    if (!file_.syncData()) fail("cannot sync", errno);
    // Renamed while still held (a rename keeps what is open open).
    if (!tarn_tools::replaceFile(temporary_, path_)) fail("cannot replace", errno);
    // Set before the folder is synced: the temporary name is gone by now, so even if that sync
    // fails there is nothing for the destructor to remove.
    committed_ = true;
    file_.close();
    if (!tarn_tools::syncFolder(folderOf(path_))) fail("cannot sync the folder of", errno);
}

}  // namespace tarn_cli
