// UTF-16 files with a byte order mark become UTF-8; other text is left alone.
#include <gtest/gtest.h>

#include <string>

#include "common/utf16_text.hpp"

namespace tarn_tools {
namespace {

TEST(Utf16Text, ConvertsBothByteOrdersAndSurrogatePairs) {
    struct Case {
        std::string bytes, utf8;
    };
    // Lengths are given because UTF-16 text is full of NUL bytes. The UTF-16 mark is dropped, a
    // UTF-8 one stays. The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    const Case cases[] = {
        {std::string("\xFF\xFE" "a\0\xE9\0\x1F\x75", 8), "a\xC3\xA9\xE7\x94\x9F"},                 // a, é, 生
        {std::string("\xFE\xFF\0a\0\xE9\x75\x1F", 8), "a\xC3\xA9\xE7\x94\x9F"},
        {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},                          // U+1F600
        {std::string("\xFF\xFE", 2), ""},
        {"\xEF\xBB\xBFmode = 1\r\n", "\xEF\xBB\xBFmode = 1\r\n"},                                  // UTF-8: as it is
        {"x", "x"},
    };
    for (const Case& c : cases) {
        std::string text = c.bytes, error;
        ASSERT_TRUE(utf8FromUtf16File(text, error)) << error;
        EXPECT_EQ(text, c.utf8);
    }
}

TEST(Utf16Text, RefusesCutOrUnpairedText) {
    // In order: an odd number of bytes, a high surrogate followed by a letter, a low surrogate on
    // its own, and a high surrogate at the end.
    const std::string bad[] = {std::string("\xFF\xFE" "a", 3), std::string("\xFF\xFE\x3D\xD8" "a\0", 6),
                               std::string("\xFF\xFE\x00\xDE", 4), std::string("\xFF\xFE\x3D\xD8", 4)};
    for (const std::string& bytes : bad) {
        std::string text = bytes, error;
        EXPECT_FALSE(utf8FromUtf16File(text, error));
        EXPECT_NE(error.find("UTF-16"), std::string::npos);
        // The conversion works in place, so a refusal must leave the caller's text exactly as it
        // was.
        EXPECT_EQ(text, bytes);
    }
}

}  // namespace
}  // namespace tarn_tools
