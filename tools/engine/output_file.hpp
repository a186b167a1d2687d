// The file a search writes: created (or reopened to resume) before any
// work, held exclusively, written through a buffer whose every write is
// checked, with a running checksum of every byte in it (the journal
// records it at each checkpoint).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>


#include "common/native_file.hpp"
#include "engine/running_checksum.hpp"

namespace tarn_cli {

// A failed open, write, flush or truncation, with the path and the reason.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class OutputFile {
public:
    enum class Mode { Replace, Claim, Keep };

    // Replace creates the file or empties it; Claim creates it when missing
    // and leaves an existing one as it is until truncate(0), so that what
    // else may fail (the journal, the CSV) is tried before an old result is
    // touched; Keep opens an existing file as it is (to resume). A regular
    // file is locked first, so a second search on the same file is refused
    // before it changes anything.
    OutputFile(const std::string& path, Mode mode);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view bytes);
    // Takes bytes to be written where they are, without a copy: counted in
    // length() and the checksum at once, written (one writev per up to 1024
    // pieces) by the next flush(), write() or truncate(). For blocks of
    // lines that are large already, which a copy into the buffer would only
    // slow down. The caller keeps the bytes as they are until then.
    void queue(std::string_view bytes);
    std::size_t queuedBytes() const { return queuedBytes_; }
    void flush();                       // everything written reaches the file
    void sync();                        // flushes, then fsync: on the disk
    void syncData();                    // flushes, then fdatasync: the bytes on the disk
    // fdatasync of what has been written to the file so far, without a
    // flush: the one call another thread may make beside the writer's.
    void syncWritten();
    void truncate(uint64_t length);     // flushes, then cuts the file there
    // Cuts the file back to `length`, whose bytes were read and checked by
    // the caller into `prefix`, so a resume reads the file once.
    void resumeAt(uint64_t length, const RunningChecksum& prefix);
    uint64_t length() const { return length_; }  // bytes written so far, buffered ones included
    uint64_t sizeOnDisk() const;
    bool isRegularFile() const { return regular_; }
    bool created() const { return created_; }  // it did not exist before
    const std::string& path() const { return path_; }

    // The checksum of the bytes [0, length()), kept as they are written;
    // mark() also remembers it, so that a truncate() back to this length
    // costs no read.
    uint64_t checksum();
    uint64_t mark();

private:
    void prepare(Mode mode);  // lock, empty or measure
    [[noreturn]] void fail(const char* what) const;
    void writeAll(std::string_view bytes);
    void writeBuffer();
    void writeQueued();
    void writePieces(std::vector<std::string_view>& pieces);
    void rehash();  // the checksum of the file's bytes [0, length_), read back

    std::string path_;
    tarn_tools::NativeFile file_;
    bool regular_ = false;
    bool created_ = false;
    std::string buffer_;
    std::vector<std::string_view> queued_;
    std::size_t queuedBytes_ = 0;
    uint64_t length_ = 0;
    RunningChecksum sum_;
    bool sumKnown_ = true;  // false for a kept file until its bytes are read
    RunningChecksum marked_;
    uint64_t markedLength_ = UINT64_MAX;
};

// True when another process holds the lock of the file at `path` (a
// search writing it).
bool inUseByAnother(const std::string& path);

// "link.txt points to other/real.txt, which does not exist" when `path` is
// a symbolic link to nothing (no file is made through one); nullopt
// otherwise.
std::optional<std::string> danglingLink(const std::string& path);

// Why a file cannot be created at `path`, in words ("the folder out does
// not exist", "it is a directory"), for the message of a failed open.
std::string describeOpenFailure(const std::string& path, int error);

}  // namespace tarn_cli
