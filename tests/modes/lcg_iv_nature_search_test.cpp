#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "modes/fixed_words.hpp"
#include "modes/lcg_iv_rules.hpp"
#include "modes/modes.hpp"
#include "seed/advance_table.hpp"
#include "seed/mt19937.hpp"
#include "seed/names.hpp"
#include "support/memory_sink.hpp"

namespace tarn {
namespace {

using testing::FixedWords;
using testing::fields;
using testing::searchLines;
using testing::smallRequest;

// A word whose nature index is k.
uint32_t natureWordFor(int k) { return static_cast<uint32_t>((static_cast<uint64_t>(k) << 32) / 25 + 1); }

SearchRequest lcgRequest() {
    SearchRequest r = smallRequest();
    r.lcgIvMode = true;
    r.advanceMin = 0;
    r.advanceMax = 20;
    return r;
}

TEST(LcgPersonalityValue, ReplacesTheLowByteForKindOneAndKeepsTheWordForKindTwo) {
    EXPECT_EQ(lcgPersonalityValue(1, 0x12345678, 0x80000000), 0x1234563Fu);  // 63 in the low byte
    EXPECT_EQ(lcgPersonalityValue(1, 0x12345678, 0xFFFFFFFF), 0x1234567Du);  // 125
    EXPECT_EQ(lcgPersonalityValue(1, 0x12345678, 34087042), 0x12345600u);
    EXPECT_EQ(lcgPersonalityValue(1, 0x12345678, 34087043), 0x12345601u);
    EXPECT_EQ(lcgPersonalityValue(2, 0x12345678, 0x80000000), 0x12345678u);
}

// U(p+8) = 0x12345678, U(p+9) = 0x80000000: with kind 1 the personality value
// is 0x1234563F, whose halves XOR to 0x440B.
TEST(LcgIvRules, RareTestAppliesForKindsOneAndTwoOnly) {
    struct Case {
        int32_t kind, idA, idB;
        bool hit;
    };
    const Case cases[] = {
        {1, 0x440B, 0, true},     {1, 0x4408, 0, true},  {1, 0x440F, 0, true},     {1, 0x4407, 0, false},
        {1, 0x4410, 0, false},    {1, 0x4400, 0xB, true}, {1, 0, 0x440B, true},    {1, 0x1440B, 0, true},
        {2, 0x444C, 0, true},     {2, 0x440B, 0, false},  // kind 2 keeps 0x12345678: halves XOR to 0x444C
        {0, 0x4410, 0, true},     {-1, 0x4410, 0, true},  // no personality value, no rare test
        {3, 0x440B, 0, false},    {7, 0x444C, 0, false},  // no rule for the value: nothing is listed
    };
    FixedWords u;
    u.w[8] = 0x12345678;
    u.w[9] = 0x80000000;
    for (const Case& c : cases) {
        SearchRequest r = lcgRequest();
        r.lcgPidKind = c.kind;
        r.lcgIdA = c.idA;
        r.lcgIdB = c.idB;
        EXPECT_EQ(LcgIvRules(r).judge(u, 0, 0).has_value(), c.hit) << c.kind << " " << std::hex << c.idA << " " << c.idB;
    }
}

TEST(LcgIvRules, NatureWantedSelectsOneNatureIndexOrAny) {
    struct Case {
        int32_t wanted;
        int nature;
        bool hit;
    };
    const Case cases[] = {{0, 7, true},   {-1, 24, true},  {1, 0, true},   {1, 1, false},
                          {25, 24, true}, {25, 23, false}, {26, 24, false}};
    const FixedWords u;
    for (const Case& c : cases) {
        SearchRequest r = lcgRequest();
        r.natureWanted = c.wanted;
        const auto hit = LcgIvRules(r).judge(u, 0, natureWordFor(c.nature));
        ASSERT_EQ(hit.has_value(), c.hit) << c.wanted << " " << c.nature;
        if (hit) {
            EXPECT_EQ(hit->nature, c.nature);
        }
    }
}

TEST(LcgIvRules, CutsTheValuesFromTheTopBitsOfSixConsecutiveWords) {
    const FixedWords u{{0, 0xF8000000, 0x07FFFFFF, 0x08000000, 0x80000000, 0xFFFFFFFF, 0x17FFFFFF, 0}};
    SearchRequest r = lcgRequest();
    const auto hit = LcgIvRules(r).judge(u, 1, 0);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->iv, (IvSet{31, 0, 1, 16, 31, 2}));
    r.ivBounds[6 + 3] = 17;  // C of at least 17
    EXPECT_FALSE(LcgIvRules(r).judge(u, 1, 0));
}

// Every field of every line against the stream stepped and jumped on its
// own, for nature words read from the table, from an extended table and from
// a jumped stream.
TEST(LcgIvNatureSearch, WritesEveryPositionWithItsValuesNatureAndHiddenPower) {
    for (int32_t offset : {0, 10, 5000, 70000, INT_MAX}) {
        SearchRequest r = lcgRequest();
        r.natureOffset = offset;
        const std::vector<std::string> lines = searchLines(r);
        ASSERT_EQ(lines.size(), 21u) << "natureOffset " << offset;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto f = fields(lines[i]);
            ASSERT_EQ(f.size(), 18u);
            EXPECT_EQ(lines[i].rfind("13,1,2,15,4,5,c79,", 0), 0u);
            const uint64_t seed = std::stoull(f[17], nullptr, 16);
            const auto p = static_cast<int64_t>(i);
            EXPECT_EQ(f[7], std::to_string(p));
            Lcg64 stream(seed);
            stream.jump(static_cast<uint64_t>(p));
            IvSet iv;
            for (int k = 0; k < 6; ++k, stream.step()) {
                iv[k] = static_cast<int32_t>(stream.upper() >> 27);
                EXPECT_EQ(f[9 + k], std::to_string(iv[k]));
            }
            Lcg64 nature(seed);
            nature.jump(static_cast<uint64_t>(p + offset));
            EXPECT_EQ(f[8], natureNameText(natureIndex(nature.upper()))) << "natureOffset " << offset << " p " << p;
            EXPECT_EQ(f[15], typeNameText(hiddenPowerKind(iv)));
            EXPECT_EQ(f[16], std::to_string(hiddenPowerPower(iv)));
        }
    }
}

TEST(LcgIvNatureSearch, NatureNamesKeepTheirTrailingIdeographicSpaces) {
    SearchRequest r = lcgRequest();
    r.advanceMax = 400;
    r.natureWanted = 7;  // すなお　　
    const std::vector<std::string> lines = searchLines(r);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_EQ(fields(line)[8], "\x82\xB7\x82\xC8\x82\xA8\x81\x40\x81\x40");
}

// Positions whose nature word would lie before position 0, and positions
// below 0, are not examined.
TEST(LcgIvNatureSearch, ExaminesOnlyPositionsWhoseWordsAllExist) {
    SearchRequest r = lcgRequest();
    r.advanceMin = -2;
    r.advanceMax = 5;
    r.natureOffset = -3;
    const std::vector<std::string> lines = searchLines(r);
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto f = fields(lines[i]);
        const int64_t p = static_cast<int64_t>(i) + 3;
        EXPECT_EQ(f[7], std::to_string(p));
        Lcg64 nature(std::stoull(f[17], nullptr, 16));
        nature.jump(static_cast<uint64_t>(p - 3));
        EXPECT_EQ(f[8], natureNameText(natureIndex(nature.upper())));
    }

    r.natureOffset = 0;
    std::vector<std::string> fromZero = searchLines(r);
    r.advanceMin = 0;
    EXPECT_EQ(fromZero, searchLines(r));
    EXPECT_EQ(fromZero.size(), 6u);

    r.advanceMin = 6;
    EXPECT_TRUE(searchLines(r).empty());
}

// With another flag the table gets the standard fill (through advanceMax +
// 30): nature words beyond it are still the current seed's.
TEST(LcgIvNatureSearch, ReachesItsNatureWordsWhateverFillTheFlagsChose) {
    SearchRequest r = lcgRequest();
    r.natureOffset = 200;
    r.timer0Max = r.timer0Min + 3;
    const std::vector<std::string> natureFill = searchLines(r);
    r.ivPidMode = true;
    ASSERT_EQ(r.tableFill(), TableFill::Standard);
    ASSERT_EQ(r.mode(), SearchMode::LcgIvNatureSearch);
    EXPECT_EQ(searchLines(r), natureFill);
}

// The mode fills its own runs of words, jumped to where they start: a nature
// word however far out grows no table.
TEST(LcgIvNatureSearch, NeverGrowsTheTable) {
    for (const int32_t offset : {INT_MAX, 1 << 20, 5000, 10}) {
        SearchRequest r = lcgRequest();
        r.natureOffset = offset;
        const auto filter = makeModeFilter(r);
        AdvanceTable table(3000);
        MtState mt;
        const uint64_t seed = 0x6B65C03BDC0AD004ULL;
        LineStore store;
        HitOutput out(store, false);
        const SeedPoint point;
        filter->examine(SeedView{seed, table, mt, point, 0, r.advanceMax + 9}, out);
        EXPECT_EQ(store.size(), 21u);
        EXPECT_EQ(table.capacity(), 3000u) << offset;
    }
}

// Whichever scan kernel runs, the lines are the same.
TEST(LcgIvNatureSearch, EveryScanKernelWritesTheSameLines) {
    SearchRequest r = lcgRequest();
    r.timer0Max = r.timer0Min + 40;
    r.advanceMax = 300;
    r.natureOffset = 7;
    r.natureWanted = 3;
    r.ivBounds = {31, 31, 31, 31, 31, 31, 16, 0, 0, 0, 0, 8};
    for (const int32_t type : {-1, 9}) {
        r.hiddenPowerType = type;
        std::vector<std::string> reference;
        {
            const ScopedCpuDispatch portable(CpuDispatch{});
            reference = searchLines(r);
        }
        ASSERT_GT(reference.size(), 10u) << type;
        for (const CpuDispatch dispatch : availableCpuDispatches()) {
            const ScopedCpuDispatch scoped(dispatch);
            EXPECT_EQ(searchLines(r), reference) << dispatchName(dispatch);
        }
    }
}

}  // namespace
}  // namespace tarn
