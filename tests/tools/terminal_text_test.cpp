// Text from files is printed with nothing a terminal would act on.
#include <gtest/gtest.h>

#include "common/terminal_text.hpp"

namespace {

using tarn_tools::terminalText;

TEST(TerminalText, EscapesControlsAndInvalidUtf8AndKeepsValidText) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    const Case cases[] = {
        {"clear screen and window title", "\x1b[2J\x1b]0;HACKED\x07", "\\x1b[2J\\x1b]0;HACKED\\x07"},
        {"line break, tab, NUL, DEL", std::string("a\nb\tc\0d\x7f", 8), "a\\x0ab\\x09c\\x00d\\x7f"},
        {"C1 control CSI in UTF-8", "x\xc2\x9b" "2J", "x\\xc2\\x9b2J"},
        {"Japanese, arrows, accents and a 4-byte character", "性格 → ↑ é 😀", "性格 → ↑ é 😀"},
        {"UTF-16 byte order mark and text", std::string("\xff\xfe#\0", 4), "\\xff\\xfe#\\x00"},
        {"Shift-JIS bytes", "\x94N,\x8C\x8E", "\\x94N,\\x8c\\x8e"},
        {"stray continuation byte", "a\x80z", "a\\x80z"},
        {"truncated sequence at the end", "ok\xe6\x80", "ok\\xe6\\x80"},
        {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"overlong three-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"right-to-left override", "abc\xe2\x80\xae" "def", "abc\\u202edef"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(terminalText(c.in), c.out) << c.name;
}

TEST(TerminalText, KeepsLineBreaksAndTabsOnlyWhenAsked) {
    // The flag spares only the line feed and the tab; a carriage return and an escape byte are
    // still written out.
    EXPECT_EQ(terminalText("one\n\ttwo\r\x1b", true), "one\n\ttwo\\x0d\\x1b");
}

}  // namespace
