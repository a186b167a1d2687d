/*
 * Checks PidRule directly, then runs whole searches and inspects the text they produce. Each
 * search test alters its own copy of a SearchRequest built on smallRequest(), passes it to
 * searchLines and reads the resulting lines by field position, so no state carries over between
 * tests. Tests that need a rare value derive idA from the known upper half of the seed,
 * 0x6B65C03B, which makes position 0 a certain hit.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "modes/pid_rule.hpp"
#include "support/memory_sink.hpp"

namespace tarn {
namespace {

using testing::fields;
using testing::searchLines;
using testing::smallRequest;

// Rule 1 subtracts 1 but stops at 0, and rule 2 keeps the word. With these ids, rule 3 flips bit
// 16 and overwrites bit 31 with bit 0 even though topBit is false: 0x00000001 becomes 0x00010001,
// then 0x80010001. The old bit 31 is lost, so words differing only there give one value.
TEST(PidRule, ValuesOfEachRule) {
    struct Case {
        int32_t rule;
        bool topBit;
        int32_t idA, idB;
        uint32_t x, v;
    };
    const Case cases[] = {
        {1, false, 0, 0, 0x00000000, 0x00000000},  // x = 0 gives 0, not -1
        {1, false, 0, 0, 0x12345678, 0x12345677},
        {2, false, 0, 0, 0x89039DF5, 0x89039DF5},
        {3, false, 0, 0, 0x00000001, 0x80010001},
        {3, false, 0, 0, 0x80000001, 0x80010001},
        {3, false, 0, 0, 0x00000000, 0x00010000},
        {3, false, 0, 0, 0x80000000, 0x00010000},
        {2, true, 2, 4, 0x80000000, 0x00000000},   // ids XOR even: bit 31 becomes bit 0 of v
        {2, true, 2, 4, 0x00000001, 0x80000001},
        {2, true, 3, 4, 0x00000000, 0x80000000},   // ids XOR odd: the inverse of bit 0
        {2, true, 3, 4, 0x80000001, 0x00000001},
    };
    for (const Case& c : cases) {
        const PidRule rule(c.rule, c.topBit, c.idA, c.idB);
        EXPECT_EQ(rule.valueOf(c.x), c.v) << "rule " << c.rule << " x " << std::hex << c.x;
    }
}

TEST(PidRule, ListsOnlyRareValuesOfKnownRules) {
    // v = 0x12345678: halves XOR to 0x444C.
    EXPECT_TRUE(PidRule(2, false, 0x444C, 0).listed(0x12345678));
    // 0x444C ^ 0x4448 leaves 4, which still counts as rare; the next two identifiers leave 8 and
    // 15, which do not.
    EXPECT_TRUE(PidRule(2, false, 0x4448, 0).listed(0x12345678));
    EXPECT_FALSE(PidRule(2, false, 0x4444, 0).listed(0x12345678));
    EXPECT_FALSE(PidRule(2, false, 0x4443, 0).listed(0x12345678));
    // A listed value of 0 must stay distinct from no value, hence the comparison with a filled
    // optional.
    EXPECT_EQ(PidRule(1, false, 0, 0).listed(0), std::optional<uint32_t>(0));
    for (int32_t unknown : {0, 4, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_FALSE(PidRule(unknown, false, 0, 0).formsValues());
        // The halves of 0x12341234 XOR to 0, so only the unknown rule can keep this word from
        // being listed.
        EXPECT_FALSE(PidRule(unknown, false, 0, 0).listed(0x12341234)) << unknown;
    }
}

TEST(IvSearchMode, OpenBoundsGiveOneLinePerFrameAndStrictOnesNone) {
    SearchRequest r = smallRequest();
    r.ivFrameMin = 0;
    r.ivFrameMax = 9;
    EXPECT_EQ(searchLines(r).size(), 10u);
    SearchRequest none = r;
    // ivBounds holds six maxima and then six minima in the same order, so 9 is the minimum paired
    // with maximum 3.
    none.ivBounds[9] = 12;  // C between 12 and 11
    none.ivBounds[3] = 11;
    EXPECT_TRUE(searchLines(none).empty());
    none = r;
    // Hidden power tops out at 70, so 71 rejects every set.
    none.hiddenPowerMin = 71;
    EXPECT_TRUE(searchLines(none).empty());
    none = r;
    none.ivFrameMin = 10;
    none.ivFrameMax = 9;
    EXPECT_TRUE(searchLines(none).empty());
}

TEST(IvSearchMode, FramesPastTheOutputsAreNotExamined) {
    for (bool shifted : {false, true}) {
        SearchRequest r = smallRequest();
        r.ivOrderShifted = shifted;
        r.ivFrameMin = -50;
        r.ivFrameMax = 100000;
        const std::vector<std::string> lines = searchLines(r);
        // Frame 618 is the last whose six outputs fit in 624 (618 + 5 = 623); the shifted order
        // ends one frame sooner. The assertion also protects front() and back() from an empty
        // vector.
        ASSERT_EQ(lines.size(), shifted ? 618u : 619u);
        EXPECT_EQ(fields(lines.front())[7], "0");
        EXPECT_EQ(fields(lines.back())[7], shifted ? "617" : "618");
    }
}

TEST(IvSearchMode, TypeFilterKeepsOnlyTheWantedType) {
    SearchRequest r = smallRequest();
    r.ivFrameMax = 200;
    r.hiddenPowerType = 13;  // こおり
    const std::vector<std::string> lines = searchLines(r);
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) EXPECT_EQ(fields(line)[14], "\x82\xB1\x82\xA8\x82\xE8") << line;
}

SearchRequest pidRequest() {
    SearchRequest r = smallRequest();
    r.ivPidMode = true;
    r.ivFrameMax = 1;
    r.advanceMin = 0;
    r.advanceMax = 2800;
    r.pidRule = 2;
    return r;
}

TEST(IvPidSearchMode, ListsRarePositionsUnderEachPassingFrame) {
    SearchRequest r = pidRequest();
    r.ivFrameMax = 20;
    r.idA = static_cast<int32_t>(0x6B65u ^ 0xC03Bu);  // makes U(0) of the seed rare
    const std::vector<std::string> all = searchLines(r);
    // Position 0 is rare under each of frames 0 to 20, giving at least 21 lines.
    ASSERT_GE(all.size(), 21u);
    for (const auto& line : all) {
        const auto f = fields(line);
        ASSERT_EQ(f.size(), 20u) << line;
        const uint32_t v = static_cast<uint32_t>(std::stoul(f[19], nullptr, 16));
        EXPECT_TRUE(rareTest(r.idA, r.idB, v)) << line;
        EXPECT_EQ(f[18], f[19]);  // pidRule 2: the word itself
    }
    // Lines of one frame repeat its values; frames come in order.
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_LE(std::stoi(fields(all[i - 1])[7]), std::stoi(fields(all[i])[7]));
}

TEST(IvPidSearchMode, NegativeStartBeginsAtPositionZero) {
    SearchRequest r = pidRequest();
    r.pidRule = 1;
    r.advanceMax = 0;
    r.advanceMin = INT32_MIN;
    // Make position 0 rare: its value is U(0) - 1 = upper half of the seed - 1.
    const uint32_t v = 0x6B65C03Bu - 1;  // the seed of smallRequest() at Timer0 0xC79
    r.idA = static_cast<int32_t>((v >> 16) ^ (v & 0xFFFF));
    const std::vector<std::string> lines = searchLines(r);
    ASSERT_EQ(lines.size(), 2u);  // frames 0 and 1
    // Position 0 is written as -1 here.
    EXPECT_EQ(fields(lines[0])[17], "-1");
    EXPECT_EQ(fields(lines[0])[18], "6B65C03B");
    EXPECT_EQ(fields(lines[0])[19], "6B65C03A");
}

TEST(IvPidSearchMode, UnknownRulesAndEmptyRangesListNothing) {
    // U(0) of the seed is rare under this identifier, so rules 1 and 2 list
    // lines: nothing listed below is the change's doing.
    SearchRequest listing = pidRequest();
    listing.idA = static_cast<int32_t>(0x6B65u ^ 0xC03Bu);
    ASSERT_FALSE(searchLines(listing).empty());
    for (int32_t rule : {0, 4, -7}) {
        SearchRequest r = listing;
        r.pidRule = rule;
        EXPECT_TRUE(searchLines(r).empty()) << rule;
    }
    SearchRequest r = listing;
    r.advanceMin = 10;
    r.advanceMax = 9;
    EXPECT_TRUE(searchLines(r).empty());
    r = listing;
    // pidNature counts from 1, so 26 asks for index 25 while the indexes end at 24.
    r.pidNature = 26;  // no nature index 25
    EXPECT_TRUE(searchLines(r).empty());
    r.pidRule = 1;  // rule 1 ignores the nature
    SearchRequest plain = listing;
    plain.pidRule = 1;
    const std::vector<std::string> expected = searchLines(plain);
    // Without this, two empty results would compare equal and prove nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(searchLines(r), expected);
}

}  // namespace
}  // namespace tarn
