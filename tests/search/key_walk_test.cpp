#include <gtest/gtest.h>

#include <string>

#include "search/key_walk.hpp"
#include "search/line_store.hpp"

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

TEST(KeySuffix, BytesOfEachCombination) {
    struct Case {
        uint32_t key;
        std::string bytes;
    };
    const Case cases[] = {
        {1023, ","},
        {1022, ",A"},
        {1014, ",ASt"},
        {975, ",\x81\xA8\x81\xA9"},
        {958, ",A\x81\xAA"},
        {243, ",SeStRL"},
        {0, ",ABSeSt\x81\xA8\x81\xA9\x81\xAA\x81\xABRL"},
    };
    for (const Case& c : cases) {
        LineBuilder line;
        line.format("x");
        appendKeySuffix(line, c.key);
        EXPECT_EQ(line.text(), "x" + c.bytes) << c.key;
    }
}

TEST(LineBuilder, EveryFormattingIsBoundedTo1023Bytes) {
    LineBuilder line;
    const std::string long900(900, 'a');
    line.format("%s", long900.c_str());
    line.append("%s", long900.c_str());
    EXPECT_EQ(line.text().size(), kLineBound - 1);
    appendKeySuffix(line, 0);
    EXPECT_EQ(line.text().size(), kLineBound - 1);
    line.format("%d,%x", -1, 0xABCu);
    EXPECT_EQ(line.text(), "-1,abc");
}

TEST(LineStore, KeepsEveryLineInOrderAndTruncates) {
    LineStore store;
    store.reserve(2);
    for (int i = 0; i < 5000; ++i) store.push(std::to_string(i));
    ASSERT_EQ(store.size(), 5000u);
    EXPECT_EQ(store.line(0), "0");
    EXPECT_EQ(store.line(4999), "4999");
    store.truncate(3);
    EXPECT_EQ(store.size(), 3u);
    store.push("x");
    EXPECT_EQ(store.line(3), "x");
    store.clear();
    EXPECT_EQ(store.size(), 0u);
}

}  // namespace
}  // namespace tarn
