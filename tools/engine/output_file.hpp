// The file a search writes: created (or reopened to resume) before any
// work, held exclusively, written through a buffer whose every write is
// checked.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/native_file.hpp"

namespace tarn_cli {

// A failed open, write, flush or truncation, with the path and the reason.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class OutputFile {
public:
    enum class Mode { Replace, Keep };

    // Replace creates the file or empties it; Keep opens an existing file as
    // it is (to resume). A regular file is locked first, so a second search
    // on the same file is refused before it changes anything.
    OutputFile(const std::string& path, Mode mode);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view bytes);
    void flush();                       // everything written reaches the file
    void truncate(uint64_t length);     // flushes, then cuts the file there
    uint64_t length() const { return length_; }  // bytes written so far, buffered ones included
    uint64_t sizeOnDisk() const;
    bool isRegularFile() const { return regular_; }
    const std::string& path() const { return path_; }

private:
    void prepare(Mode mode);  // lock, empty or measure
    [[noreturn]] void fail(const char* what) const;
    void writeAll(std::string_view bytes);

    std::string path_;
    tarn_tools::NativeFile file_;
    bool regular_ = false;
    std::string buffer_;
    uint64_t length_ = 0;
};

// Why a file cannot be created at `path`, in words ("the folder out does
// not exist", "it is a directory"), for the message of a failed open.
std::string describeOpenFailure(const std::string& path, int error);

}  // namespace tarn_cli
