// The few file calls the engine makes below the C++ streams, one form for
// every platform: open for writing or appending, an exclusive lock that
// does not wait, size, truncation and writes. Paths are UTF-8. Every call
// that fails leaves errno set (Windows errors are translated), so callers
// report with std::strerror as they do for the C library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tarn_tools {

class NativeFile {
public:
    enum class Open {
        Write,        // an existing file, for writing
        WriteCreate,  // created when missing; the contents kept
        AppendFresh,  // created or emptied; every write appends
        Append,       // an existing file; every write appends
    };
    enum class Lock { Taken, HeldElsewhere, Failed };

    NativeFile() = default;
    ~NativeFile() { close(); }
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;

    // False (errno set) when the file cannot be opened so.
    bool open(const std::string& utf8Path, Open how);
    bool isOpen() const { return handle_ != kNone; }
    void close();

    // A regular file (not a device, pipe or folder); false when unknown.
    bool isRegular() const;
    std::optional<uint64_t> size() const;
    // An exclusive lock on the whole file for as long as it is open, taken
    // without waiting: HeldElsewhere when another open file holds it.
    Lock lockExclusive();
    // Cuts or extends the file to `length` and moves the write position there.
    bool truncateAt(uint64_t length);
    bool seekTo(uint64_t offset);
    // Writes some of `bytes`: the count written, or -1 (errno set).
    long long writeSome(const char* bytes, std::size_t count);

private:
    static constexpr intptr_t kNone = -1;
    intptr_t handle_ = kNone;  // a file descriptor, or a Windows HANDLE
    bool append_ = false;      // Windows: every write goes to the end
};

// Whether the process may write `utf8Path` (an existing file) or create
// files in it (a folder), as far as can be told before trying; errno set
// when not.
bool mayWrite(const std::string& utf8Path, bool isFolder);

}  // namespace tarn_tools
