// The bytes of a request before parsing: UTF-8 passes, anything else is
// named with its line and column and never quoted.
#include <gtest/gtest.h>

#include <string>

#include "request/request_text.hpp"

namespace tarn_request {
namespace {

TEST(RequestText, Utf8PassesAndEveryOtherEncodingIsNamedWhereItStarts) {
    const struct {
        const char* what;
        // The texts with a NUL byte give their length, since a literal alone would end at the
        // first NUL: a = 1, the line break, b and the NUL make 8 bytes. In the last row は takes
        // three bytes but one column, so the byte after it stands at column 2.
        std::string text;
        const char* problem;  // nullptr: accepted
    } cases[] = {
        {"ASCII", "mode = \"iv\"\n", nullptr},
        {"Japanese and a four-byte character", "nature = \"おくびょう\" # \xF0\x9F\x98\x80\n", nullptr},
        {"a UTF-8 byte order mark", "\xEF\xBB\xBFmode = \"iv\"\n", nullptr},
        {"UTF-16, little end first", std::string("\xFF\xFEm\0", 4), "UTF-16"},
        {"UTF-16, big end first", std::string("\xFE\xFF\0m", 4), "UTF-16"},
        {"a NUL byte", std::string("a = 1\nb\0", 8), "line 2, column 2: a NUL byte"},
        {"a lone continuation byte", "x\n\x80", "line 2, column 1: not UTF-8 (a byte 0x80"},
        {"a sequence cut by the end", "ab\xE3\x81", "line 1, column 3: not UTF-8 (a byte 0xE3"},
        {"an overlong form", "\xC0\x80", "column 1: not UTF-8 (a byte 0xC0"},
        {"a surrogate", "\xED\xA0\x80", "not UTF-8 (a byte 0xED"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "not UTF-8 (a byte 0xF4"},
        {"columns count characters", "は\xFF", "line 1, column 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto problem = requestTextProblem(c.text);
        if (!c.problem) {
            // The message is evaluated only when the check fails, so an absent problem is never
            // dereferenced.
            EXPECT_EQ(problem, std::nullopt) << *problem;
            continue;
        }
        ASSERT_TRUE(problem);
        EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        // A message that copied a bad byte would not be UTF-8 itself, so the same check run on the
        // message finds it.
        EXPECT_EQ(requestTextProblem(*problem), std::nullopt) << "the message quotes a byte of the text";
    }
    EXPECT_EQ(withoutUtf8Bom("\xEF\xBB\xBFx"), "x");
    EXPECT_EQ(withoutUtf8Bom("x"), "x");
}

}  // namespace
}  // namespace tarn_request
