// The three position searches through the driver, on the seeds of the small
// request (Timer0 0xC79 gives the seed 6B65C03BDC0AD004).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "modes/match_run.hpp"
#include "modes/pattern_rule.hpp"
#include "modes/shuffle_draw.hpp"
#include "modes/window_rule.hpp"
#include "search/calendar.hpp"
#include "seed/cpu_dispatch.hpp"
#include "seed/lcg.hpp"
#include "support/initial_seed.hpp"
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

// The words of a seed, stepped one by one from position 0.
struct SteppedWords {
    std::vector<uint32_t> w;
    SteppedWords(uint64_t seed, int last) {
        for (Lcg64 lcg(seed); static_cast<int>(w.size()) <= last; lcg.step()) w.push_back(lcg.upper());
    }
    uint32_t u(int64_t i) const { return w[static_cast<std::size_t>(i)]; }
};

// The lines of a position search over the request's Timer0 values (one
// point, no key search), the rule applied to every position in turn.
Lines literalPositionSearch(const SearchRequest& r) {
    const WalkDate date{r.dateRange[0], r.dateRange[1], r.dateRange[2]};
    const SeedPoint point{date.year, date.month, date.day, weekdayOf(date), r.timeRange[0], r.timeRange[1],
                          r.timeRange[2], 1023};
    Lines lines;
    for (int32_t timer0 = r.timer0Min; timer0 <= r.timer0Max; ++timer0) {
        const uint64_t seed = testing::makeInitialSeed(r, point, static_cast<uint32_t>(timer0));
        const SteppedWords words(seed, r.advanceMax + 11);
        // `a`, and `b` after it when b >= 0.
        const auto line = [&](int64_t a, int64_t b) {
            char pos[48];
            if (b < 0)
                std::snprintf(pos, sizeof pos, "%lld", static_cast<long long>(a));
            else
                std::snprintf(pos, sizeof pos, "%lld,%lld", static_cast<long long>(a), static_cast<long long>(b));
            char text[128];
            std::snprintf(text, sizeof text, "13,1,2,15,4,5,%x,%s,%08X%08X", static_cast<unsigned>(timer0), pos,
                          static_cast<unsigned>(seed >> 32), static_cast<unsigned>(seed));
            lines.emplace_back(text);
        };
        MatchRun run(r.runLength);
        ShuffleDraw draw;
        const WantedNumbers wanted(r.wantedDraws);
        for (int32_t p = r.advanceMin; p <= r.advanceMax; ++p) {
            if (r.windowMode && WindowRule(r).hitAt(words, p)) line(p - 1, -1);
            if (r.patternMode && PatternRule(r).hitAt(words, p)) line(p, -1);
            if (r.shuffleMode && run.next(wanted.matches(draw.drawAt(words, p)))) line(p - r.runLength, p);
        }
    }
    return lines;
}

// Each search at every dispatch against the literal walk, over ranges that
// start past 0 and end around the lane groups, with rules loose enough that
// many seeds write lines.
TEST(PositionSearches, SameLinesAsALiteralWalkAtEveryDispatch) {
    SearchRequest base = smallRequest();
    base.timer0Min = 0xC00;
    base.timer0Max = 0xC3F;
    std::vector<SearchRequest> requests;
    for (const auto& [first, last] : std::vector<std::pair<int32_t, int32_t>>{{0, 100}, {7, 140}, {1, 2800}, {33, 38}, {0, 0}}) {
        SearchRequest r = base;
        r.advanceMin = first;
        r.advanceMax = last;
        SearchRequest window = r, pattern = r, shuffle = r, shuffleRun = r;
        window.windowMode = true;
        window.percentBand = 10;
        window.groupMask = 0x0B;
        window.thresholdClass = 4;
        pattern.patternMode = true;
        pattern.firstPattern = first % 2 == 1;
        shuffle.shuffleMode = true;
        shuffle.wantedDraws = {12, 0, 0, 40, 0, 0};
        shuffleRun.shuffleMode = true;
        shuffleRun.wantedDraws = {0, 0, 0, 0, 0, 3};
        shuffleRun.runLength = 1;
        requests.insert(requests.end(), {window, pattern, shuffle, shuffleRun});
    }
    std::size_t linesSeen = 0;
    for (const SearchRequest& r : requests) {
        const Lines expected = literalPositionSearch(r);
        linesSeen += expected.size();
        for (const CpuDispatch d : availableCpuDispatches()) {
            const ScopedCpuDispatch scoped(d);
            ASSERT_EQ(searchLines(r), expected) << dispatchName(d) << " window " << r.windowMode << " pattern "
                                                << r.patternMode << " range " << r.advanceMin << ".." << r.advanceMax;
        }
    }
    EXPECT_GT(linesSeen, 1000u);
}

}  // namespace
}  // namespace tarn
