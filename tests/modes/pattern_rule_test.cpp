/*
 * Checks the pattern rule at position 0, starting from words that match and changing at most one
 * of them. matchingWords builds a hit for either pattern, and patternHit overwrites a single word
 * before asking PatternRule again, so a changed outcome can come only from that word. The tables
 * then place words on both sides of a limit.
 */
#include "modes/pattern_rule.hpp"

#include <gtest/gtest.h>

#include "modes/fixed_words.hpp"

namespace tarn {
namespace {

using testing::FixedWords;

// 0.80 * 2^32 is 3435973836.8, so the limit rounds up; one word less scales to 79 percent.
constexpr uint32_t kAt80 = 3435973837;  // lowest word of 80 percent
constexpr uint32_t kAt55 = 2362232013;  // lowest word of 55 percent

// Words that match the pattern at position 0, every untested word at its
// largest value.
FixedWords matchingWords(bool variant1) {
    FixedWords words;
    // The filler scales to 99 percent, above every upper limit, so a rule that read a filler word
    // in place of a tested one would miss.
    words.w.fill(0xFFFFFFFF);
    const int base = variant1 ? 0 : 1;
    for (const int offset : {0, 1, 3}) words.w[static_cast<std::size_t>(base + offset)] = 0;
    for (const int offset : {7, 10}) words.w[static_cast<std::size_t>(base + offset)] = variant1 ? kAt80 : kAt55;
    return words;
}

// The index counts from the first word, not from the pattern's base: the late words of pattern 2
// are 8 and 11.
bool patternHit(bool variant1, int index, uint32_t word) {
    SearchRequest r;
    r.firstPattern = variant1;
    FixedWords words = matchingWords(variant1);
    words.w[static_cast<std::size_t>(index)] = word;
    return PatternRule(r).hitAt(words, 0);
}

TEST(PatternRule, UntestedWordsAreIgnored) {
    for (const bool variant1 : {true, false}) {
        SearchRequest r;
        r.firstPattern = variant1;
        EXPECT_TRUE(PatternRule(r).hitAt(matchingWords(variant1), 0)) << variant1;
    }
}

TEST(PatternRule, PercentageLimits) {
    struct Case {
        bool variant1;
        int index;
        uint32_t word;
        bool hit;
    };
    // Upper limits are exclusive: 0.40 * 2^32 is 1717986918.4, so 1717986918 scales to 39 percent
    // and passes, while 1717986919 scales to 40 and fails.
    const Case cases[] = {
        {true, 0, 1717986918, true},   {true, 0, 1717986919, false},  {false, 1, 1717986918, true},
        {false, 1, 1717986919, false}, {true, 7, 3435973836, false},  {true, 7, 3435973837, true},
        {true, 7, 3650722201, true},   {true, 7, 3650722202, false},  {true, 10, 3435973836, false},
        {true, 10, 3650722201, true},  {true, 10, 3650722202, false}, {false, 8, 2362232012, false},
        {false, 8, 2362232013, true},  {false, 8, 2405181685, true},  {false, 8, 2405181686, false},
        {false, 11, 2362232012, false}, {false, 11, 2405181685, true}, {false, 11, 2405181686, false},
        // Each pattern's limits are its own: 55 percent fails pattern 1, 80 percent pattern 2.
        {true, 7, kAt55, false},       {false, 8, kAt80, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(patternHit(c.variant1, c.index, c.word), c.hit)
            << "pattern " << (c.variant1 ? 1 : 2) << " word " << c.index << " = " << c.word;
}

// The five edges of the accepted sixteenth-percent set, at both tested words
// of both patterns.
TEST(PatternRule, SixteenthPercentEdges) {
    // On a scale of 1600 the accepted steps are 0 to 320, 641 to 800 and 961 to 1280. Step 321
    // begins at 861677813.76, so 861677813 is the last word of step 320.
    const std::pair<uint32_t, bool> edges[] = {
        {861677813, true},   {861677814, false},  {1720671272, false}, {1720671273, true},  {2150168002, true},
        {2150168003, false}, {2579664732, false}, {2579664733, true},  {3438658191, true},  {3438658192, false},
    };
    for (const auto& [word, accepted] : edges) {
        EXPECT_EQ(inAcceptedSixteenths(word), accepted) << word;
        EXPECT_EQ(patternHit(true, 1, word), accepted) << word;
        EXPECT_EQ(patternHit(true, 3, word), accepted) << word;
        EXPECT_EQ(patternHit(false, 2, word), accepted) << word;
        EXPECT_EQ(patternHit(false, 4, word), accepted) << word;
    }
}

}  // namespace
}  // namespace tarn
