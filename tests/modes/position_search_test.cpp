// The three position searches through the driver, on the seeds of the small
// request (Timer0 0xC79 gives the seed 6B65C03BDC0AD004).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_sink.hpp"

namespace tarn {
namespace {

using testing::MemorySink;
using testing::searchLines;
using testing::smallRequest;
using Lines = std::vector<std::string>;

// Window search with only the trigger test left.
SearchRequest triggerOnlyWindow() {
    SearchRequest r = smallRequest();
    r.windowMode = true;
    r.percentBand = -1;
    r.groupMask = 15;
    r.thresholdClass = 0;
    r.advanceMin = 0;
    r.advanceMax = 25;
    return r;
}

// Shuffle-match search in which every position matches.
SearchRequest everyPositionShuffle(int32_t advanceMin, int32_t advanceMax, int32_t runLength) {
    SearchRequest r = smallRequest();
    r.shuffleMode = true;
    r.advanceMin = advanceMin;
    r.advanceMax = advanceMax;
    r.runLength = runLength;
    return r;
}

TEST(WindowSearch, PrintsOneLessThanTheTriggerPosition) {
    // Positions 10, 21 and 23 of this seed hold words below 5 percent.
    EXPECT_EQ(searchLines(triggerOnlyWindow()), (Lines{
                                                    "13,1,2,15,4,5,c79,9,6B65C03BDC0AD004",
                                                    "13,1,2,15,4,5,c79,20,6B65C03BDC0AD004",
                                                    "13,1,2,15,4,5,c79,22,6B65C03BDC0AD004",
                                                }));
}

TEST(WindowSearch, KeySuffixAndEmptyRange) {
    SearchRequest r = triggerOnlyWindow();
    r.keySearch = true;  // keyRules all 0: only combination 1023, suffix ","
    r.advanceMin = r.advanceMax = 10;
    EXPECT_EQ(searchLines(r), (Lines{"13,1,2,15,4,5,c79,9,6B65C03BDC0AD004,"}));
    r.advanceMin = 11;
    r.advanceMax = 10;
    EXPECT_TRUE(searchLines(r).empty());
}

TEST(WindowSearch, NegativeAdvanceMinStartsAtZero) {
    SearchRequest r = triggerOnlyWindow();
    r.advanceMin = -1000;
    EXPECT_EQ(searchLines(r), searchLines(triggerOnlyWindow()));
}

TEST(PatternSearch, PrintsThePositionForBothPatterns) {
    SearchRequest r = smallRequest();
    r.patternMode = true;
    r.advanceMin = 0;
    r.advanceMax = 2800;
    r.firstPattern = true;
    r.timer0Min = r.timer0Max = 0xC7A;
    EXPECT_EQ(searchLines(r), (Lines{
                                  "13,1,2,15,4,5,c7a,715,50A8BDAEF3F63C40",
                                  "13,1,2,15,4,5,c7a,1568,50A8BDAEF3F63C40",
                              }));
    // Pattern 2 matches with its first tested word at position 634 and
    // prints 633; no other seed of the range matches it.
    r.firstPattern = false;
    r.timer0Min = 0xC79;
    r.timer0Max = 0xC81;
    EXPECT_EQ(searchLines(r), (Lines{"13,1,2,15,4,5,c81,633,B8D9C59E178AEB01"}));
}

TEST(ShuffleMatchSearch, RecordLineNamesBothEndsOfTheRun) {
    EXPECT_EQ(searchLines(everyPositionShuffle(0, 1, 0)), (Lines{
                                                              "13,1,2,15,4,5,c79,0,0,6B65C03BDC0AD004",
                                                              "13,1,2,15,4,5,c79,1,1,6B65C03BDC0AD004",
                                                          }));
    SearchRequest r = everyPositionShuffle(5, 8, 2);
    r.keySearch = true;
    EXPECT_EQ(searchLines(r), (Lines{
                                  "13,1,2,15,4,5,c79,5,7,6B65C03BDC0AD004,",
                                  "13,1,2,15,4,5,c79,6,8,6B65C03BDC0AD004,",
                              }));
}

// A run that would carry on into the next seed starts again there: each of
// the two seeds writes its first line at advanceMin + runLength.
TEST(ShuffleMatchSearch, RunIsBrokenByTheEndOfASeed) {
    SearchRequest r = everyPositionShuffle(3, 5, 2);
    r.timer0Max = r.timer0Min + 1;
    const Lines lines = searchLines(r);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 22), "13,1,2,15,4,5,c79,3,5,");
    EXPECT_EQ(lines[1].substr(0, 22), "13,1,2,15,4,5,c7a,3,5,");
}

TEST(ShuffleMatchSearch, RunLengthsThatNeverWrite) {
    EXPECT_TRUE(searchLines(everyPositionShuffle(0, 9, -1)).empty());
    EXPECT_TRUE(searchLines(everyPositionShuffle(0, 9, 10)).empty());
    EXPECT_EQ(searchLines(everyPositionShuffle(0, 9, 9)).size(), 1u);
}

// One seed writes a line at each of its 2801 positions, far more than the
// two lines the store starts with: every line is kept, in order, and the
// flush rule still decides over the whole key combination.
TEST(ShuffleMatchSearch, NoLineLostBeyondTheStoreCapacity) {
    SearchRequest r = everyPositionShuffle(0, 5000, 0);  // effective advanceMax 2800
    r.timer0Max = r.timer0Min + 1;
    r.minTimer0Hits = 2;
    MemorySink sink;
    testing::Cells cells;
    runModeSearch(r, cells.view(), sink);
    ASSERT_EQ(sink.lines.size(), 2u * 2801u);
    EXPECT_EQ(sink.flushSizes, (std::vector<std::size_t>{2u * 2801u}));
    for (std::size_t i = 0; i < sink.lines.size(); ++i) {
        const int p = static_cast<int>(i % 2801);
        const std::string timer0 = i < 2801 ? "c79" : "c7a";
        const std::string expected = "13,1,2,15,4,5," + timer0 + "," + std::to_string(p) + "," + std::to_string(p) + ",";
        ASSERT_EQ(sink.lines[i].substr(0, expected.size()), expected) << i;
    }
    r.minTimer0Hits = 3;
    EXPECT_TRUE(searchLines(r).empty());
}

}  // namespace
}  // namespace tarn
