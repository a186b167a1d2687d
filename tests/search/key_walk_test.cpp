#include <gtest/gtest.h>

#include "search/key_walk.hpp"

namespace tarn {
namespace {

int allowedCount(const KeyRules& rules) {
    int n = 0;
    for (uint32_t key = 0; key <= kNoKeyHeld; ++key) n += keyAllowed(rules, true, key);
    return n;
}

TEST(KeyAllowed, CountsOfTheWholeWalk) {
    KeyRules all{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(allowedCount(all), 540);
    all[10] = 0;
    EXPECT_EQ(allowedCount(all), 1024);
    all[10] = 2;  // only the value 1 drops combinations
    EXPECT_EQ(allowedCount(all), 1024);
    const KeyRules none{};
    EXPECT_EQ(allowedCount(none), 1);
    EXPECT_TRUE(keyAllowed(none, true, 1023));
    EXPECT_TRUE(keyAllowed(none, false, 0));  // without the key walk nothing is tested
}

TEST(KeyAllowed, EachRuleOfByteTen) {
    const KeyRules rules{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 1};
    EXPECT_FALSE(keyAllowed(rules, true, 1023 & ~0x30u));   // → and ←
    EXPECT_FALSE(keyAllowed(rules, true, 1023 & ~0xC0u));   // ↑ and ↓
    EXPECT_FALSE(keyAllowed(rules, true, 1023 & ~0x30Cu));  // Se, St, R, L
    EXPECT_TRUE(keyAllowed(rules, true, 1023 & ~0x20Cu));   // Se, St, L without R
    EXPECT_TRUE(keyAllowed(rules, true, 1023 & ~0x50u));    // → and ↑
    KeyRules forbidB = rules;
    forbidB[1] = 0;
    EXPECT_FALSE(keyAllowed(forbidB, true, 1023 & ~0x2u));
    EXPECT_TRUE(keyAllowed(forbidB, true, 1023 & ~0x1u));
}

}  // namespace
}  // namespace tarn
