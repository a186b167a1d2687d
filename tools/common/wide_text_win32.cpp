/*
 * Converts text between UTF-8 and UTF-16 for the Windows calls and translates Windows error codes
 * into errno. Each conversion asks the system twice, first without a buffer to learn the length,
 * then into a string of exactly that size. The error mapping shares nothing with them and writes
 * only errno.
 */
#include "common/wide_text_win32.hpp"

#include <windows.h>

#include <cerrno>

namespace tarn_tools {

std::wstring wideFromUtf8(std::string_view utf8) {
    // The system call treats a length of zero as an error, so empty text never reaches it.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string utf8FromWide(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    // With an explicit size the count includes no terminator. CP_UTF8 requires the last two
    // arguments to be null.
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

void setErrnoFromWindowsError(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH: errno = ENOENT; break;
        case ERROR_ACCESS_DENIED:
        case ERROR_CANNOT_MAKE: errno = EACCES; break;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: errno = EBUSY; break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
        case ERROR_WRITE_PROTECT: errno = EROFS; break;
        case ERROR_FILENAME_EXCED_RANGE: errno = ENAMETOOLONG; break;
        case ERROR_DIRECTORY: errno = ENOTDIR; break;
        case ERROR_INVALID_NAME: errno = EINVAL; break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
        // Codes without a closer match still set errno, so no stale value survives.
        default: errno = EIO; break;
    }
}

}  // namespace tarn_tools
