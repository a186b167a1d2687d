#include "common/native_file.hpp"

#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "common/wide_text_win32.hpp"

namespace tarn_tools {
namespace {

HANDLE handleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool failed() {
    setErrnoFromWindowsError(::GetLastError());
    return false;
}

DWORD dispositionFor(NativeFile::Open how) {
    switch (how) {
        case NativeFile::Open::Write:
        case NativeFile::Open::Append: return OPEN_EXISTING;
        case NativeFile::Open::WriteCreate: return OPEN_ALWAYS;
        case NativeFile::Open::AppendFresh: return CREATE_ALWAYS;
    }
    return OPEN_EXISTING;
}

// The lock is one byte far past any data a search writes, not the whole
// file: Windows locks are mandatory, and a lock over the data would keep
// every other program (tarn show, an editor) from reading the lines of a
// running search. Every tarn locks this same byte, so two searches on one
// file still exclude each other.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE, kLockOffsetHigh = 0x7FFFFFFF;

}  // namespace

bool NativeFile::open(const std::string& utf8Path, Open how) {
    close();
    // Shared for reading and writing so that the lock, not the open,
    // decides whether a second search may write; shared for deleting so
    // that a file in use can still be renamed away as on Linux.
    const HANDLE h = ::CreateFileW(wideFromUtf8(utf8Path).c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   dispositionFor(how), FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failed();
    handle_ = reinterpret_cast<intptr_t>(h);
    append_ = how == Open::AppendFresh || how == Open::Append;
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
    OVERLAPPED where{};
    where.Offset = kLockOffsetLow;
    where.OffsetHigh = kLockOffsetHigh;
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

long long NativeFile::writeSome(const char* bytes, std::size_t count) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    DWORD written = 0;
    // An offset of all ones writes at the end of the file, as O_APPEND does.
    OVERLAPPED atEnd{};
    atEnd.Offset = atEnd.OffsetHigh = 0xFFFFFFFF;
    if (!::WriteFile(handleOf(handle_), bytes, chunk, &written, append_ ? &atEnd : nullptr)) {
        failed();
        return -1;
    }
    return written;
}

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

}  // namespace tarn_tools
