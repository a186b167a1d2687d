#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modes/inheritance_record.hpp"
#include "modes/inheritance_rules.hpp"
#include "modes/modes.hpp"
#include "seed/advance_table.hpp"
#include "seed/mt19937.hpp"
#include "support/memory_sink.hpp"

namespace tarn {
namespace {

using testing::searchLines;
using testing::smallRequest;

// Words chosen by the test; reading a position it did not provide throws.
struct ChosenWords {
    std::vector<uint32_t> words;
    uint32_t operator()(int64_t i) const { return words.at(static_cast<std::size_t>(i)); }
};

// Words that scale to k out of n.
uint32_t scaledWord(int k, int n) { return static_cast<uint32_t>((static_cast<uint64_t>(k) << 32) / n + 1); }
uint32_t statWord(int stat) { return scaledWord(stat, 6); }

constexpr uint32_t kFirstParent = 0x7FFFFFFF;   // bit 31 clear: 先
constexpr uint32_t kSecondParent = 0x80000000;  // bit 31 set: 後
constexpr int H = 0, A = 1, B = 2, S = 5;

// Stat and parent word pairs giving H from the first parent, S from the
// second and B from the first, then the personality word: v = 0x000100C8,
// gender byte 200, ability slot 2.
void putPicks(std::vector<uint32_t>& w, std::size_t at, uint32_t personalityWord = 0x000100C9) {
    const uint32_t words[] = {statWord(H), kFirstParent, statWord(S), kSecondParent, statWord(B), kFirstParent,
                              personalityWord};
    for (uint32_t x : words) w.at(at++) = x;
}

SearchRequest inheritanceRequest() {
    SearchRequest r = smallRequest();
    r.inheritanceMode = true;
    r.natureRule = -1;
    r.parentIvs = {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16};
    return r;
}

bool sameHit(const InheritanceHit& h, const std::vector<InheritancePick>& picks, int gender, int ability) {
    for (std::size_t k = 0; k < 3; ++k)
        if (h.picks.picks[k].stat != picks[k].stat || h.picks.picks[k].parent != picks[k].parent) return false;
    return h.gender == gender && h.ability == ability;
}

// One row per natureRule and inheritanceVariant case. Every word the layout
// does not name is 0, which fails every nature rule and the ability
// threshold, so a word read from the wrong place shows.
TEST(InheritanceRules, WordLayoutOfEachNatureRuleAndVariant) {
    struct Row {
        int32_t natureRule, variant;
        int natureWord, abilityWord, firstPick;
        uint32_t passingNature;
    };
    const Row rows[] = {
        {13, 0, 0, -1, 3, scaledWord(12, 25)}, {13, 1, 0, 1, 2, scaledWord(12, 25)},
        {-1, 0, -1, -1, 3, 0},                 {-1, 7, -1, 1, 2, 0},
        {0, 0, 1, -1, 4, 0x80000000},          {0, -1, 1, 2, 3, 0x80000000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "natureRule " << row.natureRule << " variant " << row.variant);
        const InheritanceLayout layout = inheritanceLayout(row.natureRule, row.variant);
        EXPECT_EQ(layout.natureWord, row.natureWord);
        EXPECT_EQ(layout.abilityWord, row.abilityWord);
        EXPECT_EQ(layout.firstPick, row.firstPick);

        SearchRequest r = inheritanceRequest();
        r.natureRule = row.natureRule;
        r.inheritanceVariant = row.variant;
        r.abilitySlot = 3;
        const int64_t p = 2;
        ChosenWords u{std::vector<uint32_t>(p + row.firstPick + 7, 0)};
        putPicks(u.words, p + row.firstPick);
        if (row.natureWord >= 0) u.words[p + row.natureWord] = row.passingNature;
        if (row.abilityWord >= 0) u.words[p + row.abilityWord] = 1717986919;
        const IvSet frame{20, 20, 20, 20, 20, 20};

        const auto hit = InheritanceRules(r).judge(u, p, frame);
        ASSERT_TRUE(hit);
        EXPECT_TRUE(sameHit(*hit, {{H, 0}, {S, 1}, {B, 0}}, 200, 2));
        if (row.natureWord >= 0) {
            ChosenWords failing = u;
            failing.words[p + row.natureWord] = row.natureRule == 0 ? 0x7FFFFFFF : scaledWord(11, 25);
            EXPECT_FALSE(InheritanceRules(r).judge(failing, p, frame));
        }
        if (row.abilityWord >= 0) {
            ChosenWords failing = u;
            failing.words[p + row.abilityWord] = 1717986918;
            EXPECT_FALSE(InheritanceRules(r).judge(failing, p, frame));
        }
    }
}

TEST(InheritanceRules, NatureRulesOutsideMinusOneToTwentyFivePassNothing) {
    for (int32_t rule : {-2, 26, 1000}) {
        EXPECT_FALSE(natureRuleKnown(rule));
        for (uint32_t w : {0u, 0x80000000u, 0xFFFFFFFFu}) EXPECT_FALSE(natureRulePasses(rule, w));
    }
    SearchRequest r = inheritanceRequest();
    r.ivFrameMax = 3;
    r.advanceMax = 30;
    ASSERT_FALSE(searchLines(r).empty());
    r.natureRule = 26;
    EXPECT_TRUE(searchLines(r).empty());
}

// Stat words 2, 2, 5, 0: the second pair is discarded, its parent word too.
TEST(InheritanceRules, DiscardedPairConsumesItsTwoWords) {
    const ChosenWords u{{0, statWord(2), kFirstParent, statWord(2), kSecondParent, statWord(5), kSecondParent,
                         statWord(0), 0}};
    const InheritancePicks picks = drawPicks(u, 1);
    EXPECT_EQ(picks.picks[0].stat, 2);
    EXPECT_EQ(picks.picks[0].parent, 0);
    EXPECT_EQ(picks.picks[1].stat, 5);
    EXPECT_EQ(picks.picks[1].parent, 1);
    EXPECT_EQ(picks.picks[2].stat, 0);
    EXPECT_EQ(picks.picks[2].parent, 0);
    EXPECT_EQ(picks.next, 9);  // the personality word follows the fourth parent word
}

TEST(InheritanceRules, PersonalityGenderAbilityAndRareTests) {
    struct Case {
        int32_t abilitySlot, genderClass;
        bool ivPidMode;
        int32_t idA;
        uint32_t personalityWord;
        bool hit;
    };
    const Case cases[] = {
        {1, 0, false, 0, 0x000100C9, false},  // ability slot 2 asked as 1
        {2, 0, false, 0, 0x000100C9, true},
        {1, 0, false, 0, 0x000000C9, true},   // bit 16 clear: slot 1
        {3, 0, false, 0, 0x000100C9, true},   // first variant: slot 3 imposes nothing
        {4, 0, false, 0, 0x000100C9, true},
        {0, 1, false, 0, 31, false},          {0, 1, false, 0, 32, true},  // b = word - 1
        {0, 2, false, 0, 64, false},          {0, 2, false, 0, 65, true},
        {0, 3, false, 0, 127, false},         {0, 3, false, 0, 128, true},
        {0, 4, false, 0, 191, false},         {0, 4, false, 0, 192, true},
        {0, 5, false, 0, 191, true},          {0, 5, false, 0, 192, false},
        {0, 6, false, 0, 127, true},          {0, 6, false, 0, 128, false},
        {0, 7, false, 0, 64, true},           {0, 7, false, 0, 65, false},
        {0, 8, false, 0, 31, true},           {0, 8, false, 0, 32, false},
        {0, 9, false, 0, 0, true},            {0, -1, false, 0, 255, true},
        {0, 0, true, 0x444C, 0x12345679, true},  // v = 0x12345678, halves XOR to 0x444C
        {0, 0, true, 0x4444, 0x12345679, false},
        {0, 0, false, 0x4444, 0x12345679, true},  // without ivPidMode the ids do nothing
        {0, 0, true, 0, 0, true},                 // word 0 gives v = 0
    };
    for (const Case& c : cases) {
        SearchRequest r = inheritanceRequest();
        r.abilitySlot = c.abilitySlot;
        r.genderClass = c.genderClass;
        r.ivPidMode = c.ivPidMode;
        r.idA = c.idA;
        ChosenWords u{std::vector<uint32_t>(10, 0)};
        putPicks(u.words, 3, c.personalityWord);
        EXPECT_EQ(InheritanceRules(r).judge(u, 0, IvSet{}).has_value(), c.hit)
            << "slot " << c.abilitySlot << " class " << c.genderClass << " word " << c.personalityWord;
    }
    EXPECT_EQ(inheritancePersonality(0), 0u);
    EXPECT_EQ(inheritancePersonality(1), 0u);
    EXPECT_EQ(genderByte(0), 0);
    EXPECT_EQ(abilitySlotOf(0), 1);
    EXPECT_EQ(genderByte(inheritancePersonality(0x00010000)), 255);
    EXPECT_EQ(abilitySlotOf(inheritancePersonality(0x00010000)), 1);
}

// A stat out of bounds in the frame is reachable through a parent; the
// inherited set, not the frame, decides.
TEST(InheritanceRules, ParentsDecideTheInheritedSet) {
    SearchRequest r = inheritanceRequest();
    r.ivBounds[A] = 30;                                        // A at most 30
    r.parentIvs = {9, 10, 9, 9, 9, 9, 31, 31, 31, 31, 31, 31};  // first parent A 10, second A 31
    const IvSet frame{20, 31, 20, 20, 20, 20};
    EXPECT_TRUE(InheritanceRules(r).parentsCanReach(frame));
    r.parentIvs[A] = 31;
    EXPECT_FALSE(InheritanceRules(r).parentsCanReach(frame));
    r.parentIvs[A] = 10;

    const auto judgeWithA = [&](uint32_t parentWord, int aPick) {
        ChosenWords u{std::vector<uint32_t>(10, 0)};
        putPicks(u.words, 3);
        u.words[3 + 2 * aPick] = statWord(A);
        u.words[4 + 2 * aPick] = parentWord;
        return InheritanceRules(r).judge(u, 0, frame).has_value();
    };
    EXPECT_TRUE(judgeWithA(kFirstParent, 1));    // A 10 replaces 31
    EXPECT_FALSE(judgeWithA(kSecondParent, 1));  // A 31 stays out of bounds
    ChosenWords noA{std::vector<uint32_t>(10, 0)};
    putPicks(noA.words, 3);
    EXPECT_FALSE(InheritanceRules(r).judge(noA, 0, frame));

    // Frame within bounds, but the second parent's S of 31 is picked.
    const IvSet inBounds{20, 20, 20, 20, 20, 20};
    r.ivBounds[S] = 30;
    EXPECT_TRUE(InheritanceRules(r).parentsCanReach(inBounds));
    EXPECT_FALSE(InheritanceRules(r).judge(noA, 0, inBounds));
}

TEST(InheritanceRecord, AppendsPositionPicksGenderAndAbility) {
    LineBuilder line;
    line.appendText("x,");
    const InheritanceHit hit{{{{{H, 0}, {S, 1}, {B, 0}}}, 0}, 200, 2};
    appendHitColumns(line, 7, hit);
    EXPECT_EQ(line.text(), "x,7,H-\x90\xE6,S-\x8C\xE3,B-\x90\xE6,200,2");
}

// Runs a filter over one seed whose table was filled by the caller.
std::vector<std::string> examineSeed(const SearchRequest& r, AdvanceTable& table, uint64_t seed) {
    const auto filter = makeModeFilter(r);
    MtState mt;
    mt.prepare(static_cast<uint32_t>(seed >> 32), filter->lastMtOutput());
    LineStore store;
    HitOutput out(store, false);
    const SeedPoint point;
    filter->examine(SeedView{seed, table, mt, point, 0}, out);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < store.size(); ++i) lines.emplace_back(store.line(i));
    return lines;
}

// Lines of a seed over a table filled far beyond anything the picks reach.
std::vector<std::string> referenceLines(const SearchRequest& r, uint64_t seed) {
    AdvanceTable table(20000);
    table.fill(seed, 19999);
    return examineSeed(r, table, seed);
}

// The picks run past the fill and past the table's capacity: the table is
// extended and grows. The next seed's shorter picks read none of the first
// seed's extension.
TEST(InheritanceSearch, PicksExtendTheCurrentSeedsTableOnDemand) {
    SearchRequest longWalk = inheritanceRequest();
    longWalk.advanceMax = 300;
    SearchRequest shortWalk = longWalk;
    shortWalk.advanceMax = 40;
    const uint64_t first = 0x6B65C03BDC0AD004ULL, second = 0x0123456789ABCDEFULL;

    AdvanceTable table(8);
    table.fill(first, 2);
    const std::vector<std::string> firstLines = examineSeed(longWalk, table, first);
    EXPECT_EQ(firstLines.size(), 301u);
    EXPECT_EQ(firstLines, referenceLines(longWalk, first));
    EXPECT_GT(table.filledEnd(), 300 + 3 + 6);
    EXPECT_GT(table.capacity(), 8u);

    table.fill(second, 2);
    const std::vector<std::string> secondLines = examineSeed(shortWalk, table, second);
    EXPECT_EQ(secondLines.size(), 41u);
    EXPECT_EQ(secondLines, referenceLines(shortWalk, second));
}

TEST(InheritanceSearch, WalksOnlyFramesAndPositionsThatExist) {
    SearchRequest r = inheritanceRequest();
    r.ivFrameMin = 615;
    r.ivFrameMax = 700;
    r.advanceMin = -4;
    r.advanceMax = 1;
    const std::vector<std::string> lines = searchLines(r);
    ASSERT_EQ(lines.size(), 8u);  // frames 615 to 618, positions 0 and 1
    EXPECT_EQ(lines.front().rfind("13,1,2,15,4,5,c79,615,", 0), 0u);
    EXPECT_EQ(lines.back().rfind("13,1,2,15,4,5,c79,618,", 0), 0u);

    r.ivOrderShifted = true;
    EXPECT_EQ(searchLines(r).size(), 6u);  // frames 615 to 617

    r.advanceMin = 2;
    EXPECT_TRUE(searchLines(r).empty());
}

}  // namespace
}  // namespace tarn
