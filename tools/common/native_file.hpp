// The few file calls the engine makes below the C++ streams, one form for
// every platform: open for reading, writing or appending, an exclusive lock
// that does not wait, size, truncation, reads, writes and syncs, and the
// folder-level steps of an atomic replace. Paths are UTF-8. Every call that
// fails leaves errno set (Windows errors are translated), so callers report
// with std::strerror as they do for the C library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarn_tools {

class NativeFile {
public:
    enum class Open {
        Read,             // an existing file, for reading
        Probe,            // the same, never waiting to open (a FIFO without a writer)
        Write,            // an existing file, for writing
        WriteCreateNew,   // a file that must not exist yet (EEXIST otherwise)
        Append,           // an existing file; every write appends
        AppendCreateNew,  // a new file; every write appends
    };
    enum class Lock { Taken, HeldElsewhere, Failed };

    NativeFile() = default;
    ~NativeFile() { close(); }
    NativeFile(NativeFile&& other) noexcept { *this = std::move(other); }
    NativeFile& operator=(NativeFile&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = other.handle_;
            append_ = other.append_;
            other.handle_ = kNone;
        }
        return *this;
    }
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;

    // False (errno set) when the file cannot be opened so.
    bool open(const std::string& utf8Path, Open how);
    bool isOpen() const { return handle_ != kNone; }
    void close();

    // A regular file (not a device, pipe or folder); false when unknown.
    bool isRegular() const;
    std::optional<uint64_t> size() const;
    // An exclusive lock for as long as the file is open, taken without
    // waiting: HeldElsewhere when another open file holds it.
    Lock lockExclusive();
    // Cuts or extends the file to `length` and moves the position there.
    bool truncateAt(uint64_t length);
    bool seekTo(uint64_t offset);
    // Some of `count` bytes: the number done (0 at the end of the file for
    // a read), or -1 with errno set.
    long long readSome(char* into, std::size_t count);
    long long readAt(char* into, std::size_t count, uint64_t offset);
    long long writeSome(const char* bytes, std::size_t count);
    // Some of the bytes of `count` pieces, in order, in one call where the
    // system has one (writev); the number done, or -1.
    long long writeGathered(const std::string_view* pieces, std::size_t count);
    // Everything written is on the disk.
    bool sync();
    // The bytes written (and the length) are on the disk, without waiting
    // for times and other metadata a read does not need (fdatasync).
    bool syncData();

private:
    static constexpr intptr_t kNone = -1;
    intptr_t handle_ = kNone;  // a file descriptor, or a Windows HANDLE
    bool append_ = false;      // Windows: every write goes to the end
};

// Whether the process may write `utf8Path` (an existing file) or create
// files in it (a folder), as far as can be told before trying; errno set
// when not.
bool mayWrite(const std::string& utf8Path, bool isFolder);

// Creates a new empty file from `pattern`, whose last six characters
// (XXXXXX) become a unique name, written back into `pattern`. It gets the
// permissions of the file `permissionsOf` where that exists, else those of
// a new file.
bool createUniqueFile(std::string& pattern, const std::string& permissionsOf);

// Replaces `to` by `from` in one step (both in one folder).
bool replaceFile(const std::string& from, const std::string& to);
// The same where this process holds `to` open and locked in `heldTo`. On
// Linux it stays held through the rename. Windows renames over no file
// that is open, so there it is closed just before: a search that opens
// `to` in that moment makes the rename fail, and its file stays whole.
bool replaceFile(const std::string& from, const std::string& to, NativeFile& heldTo);

// Removes a file; true also when there was none.
bool removeFile(const std::string& utf8Path);

// Makes the folder's entries (a rename, a new file) durable.
bool syncFolder(const std::string& utf8Path);

}  // namespace tarn_tools
