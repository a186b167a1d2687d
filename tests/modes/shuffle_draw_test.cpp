/*
 * Checks the stages of a shuffle match one by one: drawing six of 52 numbers from six consecutive
 * words, comparing them with the wanted numbers, and counting matching positions in a row. Drawn
 * numbers run from 0 to 51, wanted ones from 1 to 52 with 0 for an empty entry.
 */
#include "modes/shuffle_draw.hpp"

#include <gtest/gtest.h>

#include "modes/fixed_words.hpp"
#include "modes/match_run.hpp"

namespace tarn {
namespace {

using testing::FixedWords;

TEST(ShuffleDraw, WorkedDraws) {
    struct Case {
        uint32_t word;  // all six words
        DrawnNumbers drawn;
    };
    // Each word is scaled to the length of the remaining list, and the picked number is removed
    // with the order kept. For 0x80000000 the indexes are 26, 25, 25, 24, 24, 23; the third finds
    // 27 because 25 and 26 are already gone.
    const Case cases[] = {
        {0, {0, 1, 2, 3, 4, 5}},
        {0xFFFFFFFF, {51, 50, 49, 48, 47, 46}},
        {0x80000000, {26, 25, 27, 24, 28, 23}},
    };
    ShuffleDraw draw;  // one draw reused, as the search reuses it
    for (const Case& c : cases) {
        FixedWords words;
        words.w.fill(c.word);
        EXPECT_EQ(draw.drawAt(words, 3), c.drawn) << c.word;
    }
}

// Each draw uses its own word, from the position on: the list is refilled at
// every position.
TEST(ShuffleDraw, DrawJUsesWordPPlusJ) {
    FixedWords words;
    // From position 2 the second draw takes word 3 and so the last number, 51. The sixth takes
    // word 7: index 23 of the 47 numbers 4 to 50, which is 27.
    words.w = {0xFFFFFFFF, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0x80000000};
    ShuffleDraw draw;
    EXPECT_EQ(draw.drawAt(words, 1), (DrawnNumbers{0, 1, 51, 2, 3, 4}));
    EXPECT_EQ(draw.drawAt(words, 2), (DrawnNumbers{0, 51, 1, 2, 3, 27}));
}

TEST(WantedNumbers, Matching) {
    const DrawnNumbers drawn{26, 25, 27, 24, 28, 23};
    struct Case {
        const char* what;
        std::array<int32_t, 6> wanted;
        bool matches;
    };
    // An entry w is met by the drawn number w - 1 in any place, so 27 finds 26. One unmet entry
    // fails the whole match.
    const Case cases[] = {
        {"nothing wanted", {0, 0, 0, 0, 0, 0}, true},
        {"all six, in another order", {24, 29, 25, 28, 26, 27}, true},
        {"one number given twice", {27, 0, 27, 0, 0, 0}, true},
        {"one wanted number not drawn", {27, 1, 0, 0, 0, 0}, false},
        {"number 52 asked for as 53", {53, 0, 0, 0, 0, 0}, false},
        {"a negative entry", {27, -1, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(WantedNumbers(c.wanted).matches(drawn), c.matches) << c.what;
    EXPECT_TRUE(WantedNumbers({52, 0, 0, 0, 0, 0}).matches({51, 50, 49, 48, 47, 46}));
    EXPECT_TRUE(WantedNumbers({0, 0, 0, 0, 0, 1}).matches({0, 1, 2, 3, 4, 5}));
}

// Positions (from 0) whose outcome writes a line.
std::vector<int> runLines(int32_t runLength, const std::vector<bool>& matches) {
    MatchRun run(runLength);
    run.restart();
    std::vector<int> lines;
    for (std::size_t p = 0; p < matches.size(); ++p)
        if (run.next(matches[p])) lines.push_back(static_cast<int>(p));
    return lines;
}

// With run length n, the line comes at match n + 1 in a row and at each further one; a miss starts
// the count again. Length 2 therefore first writes at position 2.
TEST(MatchRun, RunRule) {
    const bool T = true, F = false;
    EXPECT_EQ(runLines(0, {T, F, T, T}), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(runLines(2, {T, T, T, T, F, T, T, T}), (std::vector<int>{2, 3, 7}));
    EXPECT_EQ(runLines(2, {T, T, F, T, T, F, T}), (std::vector<int>{}));
    EXPECT_EQ(runLines(-1, {T, T, T, T}), (std::vector<int>{}));
    EXPECT_EQ(runLines(3, {T, T, T}), (std::vector<int>{}));  // run as long as the range
}

TEST(MatchRun, RestartBreaksTheRun) {
    MatchRun run(1);
    run.restart();
    EXPECT_FALSE(run.next(true));
    EXPECT_TRUE(run.next(true));
    run.restart();
    EXPECT_FALSE(run.next(true));
    EXPECT_TRUE(run.next(true));
}

}  // namespace
}  // namespace tarn
