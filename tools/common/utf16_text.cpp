/*
 * Turns UTF-16 file contents into UTF-8 when a byte order mark says so, and otherwise reports
 * success with the text untouched. The mark fixes the byte order for reading units; surrogate
 * pairs are joined into one code point before each is encoded. The result is built aside and
 * replaces `text` only at the end, so a failure leaves the input whole.
 */
#include "common/utf16_text.hpp"

#include <cstdint>

namespace tarn_tools {
namespace {

// Expects a code point with surrogates already resolved. For example, 0x20AC takes the three-byte
// branch and gives E2 82 AC.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

bool utf8FromUtf16File(std::string& text, std::string& error) {
    if (text.size() < 2) return true;
    const auto b0 = static_cast<unsigned char>(text[0]), b1 = static_cast<unsigned char>(text[1]);
    const bool little = b0 == 0xFF && b1 == 0xFE, big = b0 == 0xFE && b1 == 0xFF;
    if (!little && !big) return true;
    if (text.size() % 2 != 0) {
        error = "UTF-16 text cut short (an odd number of bytes)";
        return false;
    }
    // Reads two bytes without a bounds check, relying on the even length tested above and on
    // callers passing an even index inside the text.
    const auto unit = [&](std::size_t i) -> uint32_t {
        const auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(text[i + 1]);
        return little ? (uint32_t{b} << 8 | a) : (uint32_t{a} << 8 | b);
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 2; i < text.size(); i += 2) {
        uint32_t c = unit(i);
        // The low half occupies bytes i + 2 and i + 3, hence the bound. D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = 0x1F600, and the extra step skips the half already used.
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < text.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            error = "UTF-16 text with an unpaired surrogate at byte " + std::to_string(i);
            return false;
        }
        appendUtf8(out, c);
    }
    text = std::move(out);
    return true;
}

}  // namespace tarn_tools
