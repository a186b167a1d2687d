#include "common/native_file.hpp"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "common/wide_text_win32.hpp"

namespace tarn_tools {
namespace {

HANDLE handleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool failed() {
    setErrnoFromWindowsError(::GetLastError());
    return false;
}

long long failedCount() {
    setErrnoFromWindowsError(::GetLastError());
    return -1;
}

DWORD accessFor(NativeFile::Open how) {
    return how == NativeFile::Open::Read || how == NativeFile::Open::Probe ? GENERIC_READ : GENERIC_WRITE;
}

DWORD dispositionFor(NativeFile::Open how) {
    return how == NativeFile::Open::WriteCreateNew || how == NativeFile::Open::AppendCreateNew ? CREATE_NEW
                                                                                               : OPEN_EXISTING;
}

// Shared for reading and writing so that the lock, not the open, decides
// whether a second search may write; shared for deleting so that a file in
// use can be renamed over as on Linux.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The lock is one byte far past any data a search writes, not the whole
// file: Windows locks are mandatory, and a lock over the data would keep
// every other program (tarn show, an editor) from reading the lines of a
// running search. Every tarn locks this same byte, so two searches on one
// file still exclude each other.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE, kLockOffsetHigh = 0x7FFFFFFF;

DWORD chunkOf(std::size_t count) { return static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30)); }

OVERLAPPED at(uint64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

}  // namespace

bool NativeFile::open(const std::string& utf8Path, Open how) {
    close();
    const HANDLE h = ::CreateFileW(wideFromUtf8(utf8Path).c_str(), accessFor(how), kShareAll, nullptr,
                                   dispositionFor(how), FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failed();
    handle_ = reinterpret_cast<intptr_t>(h);
    append_ = how == Open::Append || how == Open::AppendCreateNew;
    return true;
}

void NativeFile::close() {
    if (handle_ != kNone) ::CloseHandle(handleOf(handle_));
    handle_ = kNone;
}

bool NativeFile::isRegular() const { return ::GetFileType(handleOf(handle_)) == FILE_TYPE_DISK; }

std::optional<uint64_t> NativeFile::size() const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handleOf(handle_), &size)) return std::nullopt;
    return static_cast<uint64_t>(size.QuadPart);
}

NativeFile::Lock NativeFile::lockExclusive() {
    OVERLAPPED where = at((uint64_t{kLockOffsetHigh} << 32) | kLockOffsetLow);
    if (::LockFileEx(handleOf(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
        return Lock::Taken;
    const DWORD error = ::GetLastError();
    setErrnoFromWindowsError(error);
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? Lock::HeldElsewhere : Lock::Failed;
}

bool NativeFile::truncateAt(uint64_t length) {
    if (!seekTo(length)) return false;
    return ::SetEndOfFile(handleOf(handle_)) ? true : failed();
}

bool NativeFile::seekTo(uint64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(handleOf(handle_), to, nullptr, FILE_BEGIN) ? true : failed();
}

long long NativeFile::readSome(char* into, std::size_t count) {
    DWORD done = 0;
    if (!::ReadFile(handleOf(handle_), into, chunkOf(count), &done, nullptr)) return failedCount();
    return done;
}

long long NativeFile::readAt(char* into, std::size_t count, uint64_t offset) {
    DWORD done = 0;
    OVERLAPPED where = at(offset);
    if (!::ReadFile(handleOf(handle_), into, chunkOf(count), &done, &where))
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : failedCount();
    return done;
}

long long NativeFile::writeSome(const char* bytes, std::size_t count) {
    DWORD done = 0;
    // An offset of all ones writes at the end of the file, as O_APPEND does.
    OVERLAPPED atEnd{};
    atEnd.Offset = atEnd.OffsetHigh = 0xFFFFFFFF;
    if (!::WriteFile(handleOf(handle_), bytes, chunkOf(count), &done, append_ ? &atEnd : nullptr))
        return failedCount();
    return done;
}

// Windows gathers writes only for unbuffered, page-aligned files: piece by
// piece, up to the first short write.
long long NativeFile::writeGathered(const std::string_view* pieces, std::size_t count) {
    long long done = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const long long n = writeSome(pieces[i].data(), pieces[i].size());
        if (n < 0) return done > 0 ? done : -1;
        done += n;
        if (static_cast<std::size_t>(n) < pieces[i].size()) break;
    }
    return done;
}

bool NativeFile::sync() { return ::FlushFileBuffers(handleOf(handle_)) ? true : failed(); }

// Windows has no data-only flush: FlushFileBuffers writes data and metadata.
bool NativeFile::syncData() { return sync(); }

bool mayWrite(const std::string& utf8Path, bool isFolder) {
    const DWORD attributes = ::GetFileAttributesW(wideFromUtf8(utf8Path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return failed();
    // A folder's read-only flag means nothing to Windows; its access list
    // is only known by trying, which the open does.
    if (!isFolder && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        errno = EACCES;
        return false;
    }
    return true;
}

// Windows files have no permission bits: a new file takes the folder's
// access list, so `permissionsOf` has nothing to give.
bool createUniqueFile(std::string& pattern, const std::string&) {
    if (pattern.size() < 6) {
        errno = EINVAL;
        return false;
    }
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 pick(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = pattern.size() - 6; i < pattern.size(); ++i) pattern[i] = kLetters[pick() % 36];
        const HANDLE h = ::CreateFileW(wideFromUtf8(pattern).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            ::CloseHandle(h);
            return true;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) return failed();
    }
    errno = EEXIST;
    return false;
}

bool replaceFile(const std::string& from, const std::string& to) {
    return ::MoveFileExW(wideFromUtf8(from).c_str(), wideFromUtf8(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? true
               : failed();
}

bool replaceFile(const std::string& from, const std::string& to, NativeFile& heldTo) {
    heldTo.close();
    return replaceFile(from, to);
}

bool removeFile(const std::string& utf8Path) {
    if (::DeleteFileW(wideFromUtf8(utf8Path).c_str())) return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    setErrnoFromWindowsError(error);
    return false;
}

// A rename with MOVEFILE_WRITE_THROUGH is on the disk when it returns, and
// Windows has no sync of a folder's entries to ask for.
bool syncFolder(const std::string&) { return true; }

}  // namespace tarn_tools
