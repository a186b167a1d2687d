#include "common/shift_jis.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace tarn_tools {

#if defined(_WIN32)

std::string shiftJisToUtf8(const std::string& bytes) {
    if (bytes.empty()) return {};
    const int wide = ::MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), w.data(), wide);
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, out.data(), n, nullptr, nullptr);
    return out;
}

#else

namespace {

// One converter a thread, opened on first use and closed with the thread:
// opening one costs more than converting a field, and tarn show converts
// millions of them.
struct Converter {
    iconv_t cd = ::iconv_open("UTF-8", "CP932");
    Converter() = default;
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (cd != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd);
    }
};

}  // namespace

std::string shiftJisToUtf8(const std::string& bytes) {
    thread_local const Converter converter;
    const iconv_t cd = converter.cd;
    if (cd == reinterpret_cast<iconv_t>(-1)) return bytes;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    std::string out;
    std::string in = bytes;
    char* src = in.data();
    std::size_t left = in.size();
    char buffer[4096];
    while (left > 0) {
        char* dst = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t r = ::iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (r == static_cast<std::size_t>(-1) && dst == buffer) {
            out += "\xEF\xBF\xBD";  // U+FFFD for a byte that does not decode
            ++src;
            --left;
        }
    }
    return out;
}

#endif

}  // namespace tarn_tools
