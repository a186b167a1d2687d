// A file written whole or not at all: its bytes go to a hidden temporary
// file in the same folder (".NAME.writing-XXXXXX"), held under a lock while
// it is written, synced to the disk and renamed over NAME in one step; the
// folder is synced after. A kill or a full disk leaves NAME as it was (or
// absent), never cut short. Temporaries that a killed writer left are
// removed by the next writer of the same name: those no process holds.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

#include "common/native_file.hpp"

namespace tarn_cli {

class ReplacingFile {
public:
    // Creates the temporary file; throws OutputError naming `path` when it
    // cannot be made.
    explicit ReplacingFile(const std::string& path);
    ~ReplacingFile();  // without commit(): the temporary file is removed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    std::ostream& stream() { return stream_; }
    // Flushes, syncs and renames; throws OutputError with the reason (a
    // full disk's strerror among them) when any step fails.
    void commit();

private:
    class Buffer final : public std::streambuf {
    public:
        explicit Buffer(tarn_tools::NativeFile& file);
        int error() const { return error_; }  // errno of the write that failed; 0 when none did

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        bool drain();
        tarn_tools::NativeFile& file_;
        std::string bytes_;
        int error_ = 0;
    };

    [[noreturn]] void fail(const std::string& what, int error);

    std::string path_, temporary_;
    tarn_tools::NativeFile file_;
    Buffer buffer_;
    std::ostream stream_;
    bool committed_ = false;
};

// The name pattern of the temporary files of `path`, without its XXXXXX.
std::string replacingPrefix(const std::string& path);

}  // namespace tarn_cli
