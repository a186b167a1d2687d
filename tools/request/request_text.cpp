/*
 * Walks a request's bytes once from the front and reports the first thing that keeps them from
 * being UTF-8 text. requestTextProblem looks for a UTF-16 mark, then steps through the text one
 * character at a time with sequenceLength, keeping a line and column for the message. A leading
 * UTF-8 mark passes that walk as an ordinary three-byte character, so stripping it with
 * withoutUtf8Bom can wait until the check is done.
 */
#include "request/request_text.hpp"

#include <cstdio>

namespace tarn_request {
namespace {

// The length of the UTF-8 sequence at `at`, or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t sequenceLength(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(at);
    if (b < 0x80) return 1;
    std::size_t n = 0;
    // E0, ED, F0 and F4 narrow this range below: E0 80 80 would be overlong, ED A0 80 a surrogate
    // and F4 90 80 80 past U+10FFFF.
    unsigned char lowest = 0x80, highest = 0xBF;  // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) n = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) lowest = 0xA0;
        if (b == 0xED) highest = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) lowest = 0x90;
        if (b == 0xF4) highest = 0x8F;
    } else {
        return 0;
    }
    // Must precede the reads of later bytes: a sequence cut off by the end of the text counts as
    // invalid.
    if (at + n > s.size()) return 0;
    if (byte(at + 1) < lowest || byte(at + 1) > highest) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    return n;
}

std::string place(std::size_t line, std::size_t column) {
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::string_view withoutUtf8Bom(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

std::optional<std::string> requestTextProblem(std::string_view text) {
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")
        return std::string("the file is UTF-16 (it starts with a UTF-16 byte order mark); requests are UTF-8: "
                           "save it as UTF-8 in your editor");
    std::size_t line = 1, column = 1;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '\0')
            return place(line, column) + ": a NUL byte; requests are UTF-8 text (is the file UTF-16 or binary?)";
        const std::size_t n = sequenceLength(text, at);
        if (n == 0) {
            char value[8];
            std::snprintf(value, sizeof value, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(text[at])));
            return place(line, column) + ": not UTF-8 (a byte " + value +
                   " that starts no UTF-8 character; a Shift-JIS file?); requests are UTF-8: save it as UTF-8";
        }
        if (text[at] == '\n') {
            ++line;
            column = 1;
        } else {
            // Columns count characters, not bytes, so a three-byte character moves the column by
            // one.
            ++column;
        }
        at += n;
    }
    return std::nullopt;
}

}  // namespace tarn_request
