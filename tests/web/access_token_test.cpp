// The access token of tarn serve comes from the system's random source: 32
// hex digits, a new value each time (a stuck or empty source would give
// repeats or zeros, and anyone could guess the token).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "web/access_guard.hpp"

namespace tarn_web {
namespace {

TEST(AccessToken, IsThirtyTwoHexDigitsAndNeverRepeats) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string token = newAccessToken();
        ASSERT_EQ(token.size(), 32u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        EXPECT_NE(token, std::string(32, '0'));
        EXPECT_TRUE(seen.insert(token).second) << "repeated: " << token;
    }
}

}  // namespace
}  // namespace tarn_web
