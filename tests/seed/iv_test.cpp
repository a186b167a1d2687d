#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "seed/iv.hpp"
#include "seed/names.hpp"

namespace tarn {
namespace {

TEST(HiddenPower, TypeAndPowerTable) {
    struct Case {
        IvSet iv;
        int type, power;
    };
    const Case cases[] = {
        {{23, 25, 7, 5, 11, 14}, 13, 58},  // the worked set
        {{31, 31, 31, 31, 31, 31}, 15, 70},
        {{0, 0, 0, 0, 0, 0}, 0, 30},
        {{0, 0, 0, 0, 0, 1}, 1, 30},   // only S odd: weight 8
        {{0, 0, 0, 1, 0, 0}, 3, 30},   // only C odd: weight 16
        {{0, 0, 0, 0, 1, 0}, 7, 30},   // only D odd: weight 32
        {{2, 0, 0, 0, 0, 0}, 0, 30},   // only H with bit 1
        {{0, 0, 0, 0, 2, 0}, 0, 50},   // only D with bit 1
        {{-1, -1, -1, -1, -1, -1}, 0, 30},  // negative values give no bits
        {{-3, -2, -7, -6, -5, -1}, 0, 30},
        {{34, 0, 0, 0, 0, 0}, 0, 30},  // 34 acts like 2: bit 1 only (weight 1 -> power 30)
        {{34, 34, 34, 34, 34, 34}, 0, 70},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hiddenPowerKind(c.iv), c.type) << ::testing::PrintToString(c.iv);
        EXPECT_EQ(hiddenPowerPower(c.iv), c.power) << ::testing::PrintToString(c.iv);
    }
}

TEST(IvBoundsTest, InclusiveMinimumAndMaximum) {
    IvBounds b = {31, 10, 31, 31, 31, 31, 0, 10, 0, 0, 0, 0};
    EXPECT_FALSE(ivInBounds(b, 1, 9));
    EXPECT_TRUE(ivInBounds(b, 1, 10));
    EXPECT_FALSE(ivInBounds(b, 1, 11));
    b[7] = 11;  // minimum above maximum accepts nothing
    for (int v = -1; v <= 32; ++v) EXPECT_FALSE(ivInBounds(b, 1, v));
    EXPECT_TRUE(ivSetInBounds({31, 31, 31, 31, 31, 31, 0, 0, 0, 0, 0, 0}, {0, 31, 5, 6, 7, 8}));
    EXPECT_FALSE(ivSetInBounds({31, 31, 31, 31, 31, 30, 0, 0, 0, 0, 0, 0}, {0, 31, 5, 6, 7, 31}));
}

TEST(RareTest, LowSixteenBitsOfTheXorAtMostSeven) {
    struct Case {
        int32_t a, b;
        uint32_t v;
        bool rare;
    };
    const Case cases[] = {
        {0, 0, 0x00070000, true},   {0, 0, 0x00080000, false},  {0, 0, 0x12341234, true},
        {0x444C, 0, 0x12345678, true}, {0x4448, 0, 0x12345678, true}, {0x4444, 0, 0x12345678, false},
        {0x4443, 0, 0x12345678, false}, {0x12345, 0, 0x23450000, true},  // only the low 16 bits of an id count
        {-1, -1, 0, true},          {0x440B, 0, 0x1234563F, true},
    };
    for (const Case& c : cases) EXPECT_EQ(rareTest(c.a, c.b, c.v), c.rare) << std::hex << c.a << " " << c.v;
}

TEST(Names, ShiftJisBytesAndFill) {
    // すなお and two ideographic spaces: every nature name is ten bytes.
    EXPECT_STREQ(natureNameText(6), "\x82\xB7\x82\xC8\x82\xA8\x81\x40\x81\x40");
    for (int i = 0; i < 25; ++i) EXPECT_EQ(std::strlen(natureNameText(i)), 10u) << "nature " << i;
    EXPECT_STREQ(typeNameText(15), "\x82\xA0\x82\xAD");  // あく
    EXPECT_STREQ(typeNameText(6), "\x83S\x81[\x83X\x83g");  // ゴースト
    EXPECT_STREQ(typeNameText(13), "\x82\xB1\x82\xA8\x82\xE8");  // こおり
    for (int outside : {-1, 16}) EXPECT_EQ(typeNameText(outside), nullptr) << outside;
    for (int outside : {-1, 25}) EXPECT_EQ(natureNameText(outside), nullptr) << outside;
}

TEST(Scaling, UpperHalfOfTheProduct) {
    EXPECT_EQ(scaleWord(214748364, 100), 4u);
    EXPECT_EQ(scaleWord(214748365, 100), 5u);
    EXPECT_EQ(scaleWord(0xFFFFFFFF, 25), 24u);
    EXPECT_EQ(natureIndex(0), 0);
    EXPECT_EQ(scaleWord(0x80000000, 126), 63u);
}

}  // namespace
}  // namespace tarn
