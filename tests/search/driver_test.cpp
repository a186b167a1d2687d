#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "search/calendar.hpp"
#include "support/memory_sink.hpp"

namespace tarn {
namespace {

using testing::Cells;
using testing::MemorySink;
using testing::fields;
using testing::searchLines;
using testing::smallRequest;

// The key combination of a line (its second, as the walk here varies only
// the second) and its Timer0 value.
std::pair<int, int> secondAndTimer0(const std::string& line) {
    const auto f = fields(line);
    return {std::stoi(f[5]), std::stoi(f[6], nullptr, 16)};
}

// A request where some Timer0 values hit and others do not.
SearchRequest mixedHits() {
    SearchRequest r = smallRequest();
    r.timeRange = {15, 4, 0, 15, 4, 9};
    r.timer0Min = 0;
    r.timer0Max = 15;
    r.ivFrameMin = 0;
    r.ivFrameMax = 1;
    r.ivBounds[6] = 24;  // H of 24 or more
    return r;
}

TEST(FlushRule, KeepsACombinationOnlyWithEnoughTimer0ValuesThatHit) {
    SearchRequest r = mixedHits();
    r.minTimer0Hits = 0;
    const std::vector<std::string> all = searchLines(r);
    std::map<int, std::set<int>> timer0sBySecond;
    for (const auto& line : all) timer0sBySecond[secondAndTimer0(line).first].insert(secondAndTimer0(line).second);
    ASSERT_GT(all.size(), 10u);

    for (int32_t minHits : {-5, 0, 1, 2, 3, 4, 6, 17}) {
        r.minTimer0Hits = minHits;
        std::vector<std::string> expected;
        for (const auto& line : all)
            if (static_cast<int>(timer0sBySecond[secondAndTimer0(line).first].size()) >= minHits) expected.push_back(line);
        EXPECT_EQ(searchLines(r), expected) << "minTimer0Hits " << minHits;
    }
}

TEST(FlushRule, LinesComeByCombinationThenTimer0) {
    const std::vector<std::string> lines = searchLines(mixedHits());
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_LE(secondAndTimer0(lines[i - 1]), secondAndTimer0(lines[i]));
}

TEST(FlushRule, NoLineIsLostBeyondTheStartingCapacity) {
    SearchRequest r = smallRequest();  // one Timer0 value: room for two lines at the start
    r.ivFrameMin = 0;
    r.ivFrameMax = 600;
    const std::vector<std::string> lines = searchLines(r);
    ASSERT_EQ(lines.size(), 601u);
    for (int d = 0; d <= 600; ++d) EXPECT_EQ(fields(lines[d])[7], std::to_string(d));
}

TEST(Cells, ReportTheLastDaySearchedAndTheCountOfTheLastReport) {
    SearchRequest r = mixedHits();
    r.dateRange = {13, 2, 27, 13, 3, 1};
    MemorySink sink;
    Cells cells;
    runModeSearch(r, cells.view(), sink);
    EXPECT_EQ(cells.progress, 1);
    EXPECT_EQ(cells.year, 13);
    EXPECT_EQ(cells.month, 3);
    EXPECT_EQ(cells.day, 1);
    // The last report came at the start of the last combination (second 9 of
    // 1 March): every line but that combination's own is counted.
    std::size_t lastCombination = 0;
    for (const auto& line : sink.lines)
        if (fields(line)[2] == "1" && fields(line)[5] == "9") ++lastCombination;
    EXPECT_EQ(cells.count, static_cast<int32_t>(sink.lines.size() - lastCombination));
}

TEST(Cells, StopAlreadyRequestedWritesNothing) {
    MemorySink sink;
    Cells cells;
    cells.cont = 0;
    runModeSearch(mixedHits(), cells.view(), sink);
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_EQ(cells.progress, 1);
    EXPECT_EQ(cells.count, 0);
    EXPECT_EQ(cells.year, 13);
    EXPECT_EQ(cells.month, 1);
    EXPECT_EQ(cells.day, 2);
}

TEST(Cells, ClosedSinkStillWalksButCountsNothing) {
    SearchRequest r = mixedHits();
    r.dateRange = {13, 1, 2, 13, 1, 4};
    MemorySink sink;
    sink.open = false;
    Cells cells;
    runModeSearch(r, cells.view(), sink);
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_EQ(cells.count, 0);
    EXPECT_EQ(cells.day, 4);
}

// A sink that clears the stop cell during its first flush.
class StoppingSink final : public LineSink {
public:
    explicit StoppingSink(int32_t& cont) : cont_(cont) {}
    std::vector<std::size_t> flushes;
    bool isOpen() const override { return true; }
    void writeLines(const LineStore&, std::size_t count) override {
        flushes.push_back(count);
        cont_ = 0;
    }

private:
    int32_t& cont_;
};

TEST(Stop, TakesEffectAtTheNextKeyCombination) {
    SearchRequest r = smallRequest();
    r.timeRange = {15, 4, 0, 15, 4, 59};
    r.ivFrameMax = 3;  // every seed hits
    Cells cells;
    StoppingSink sink(cells.cont);
    runModeSearch(r, cells.view(), sink);
    EXPECT_EQ(sink.flushes, std::vector<std::size_t>{4});
    EXPECT_EQ(cells.count, 0);  // stopped before the next report
}

TEST(DateWalk, StartAfterEndSearchesTheStartDayAlone) {
    SearchRequest r = smallRequest();
    r.dateRange = {13, 5, 10, 13, 5, 1};
    r.ivFrameMax = 5;
    MemorySink sink;
    Cells cells;
    runModeSearch(r, cells.view(), sink);
    EXPECT_EQ(sink.lines.size(), 6u);  // frames 0 to 5 of the start day
    EXPECT_EQ(cells.day, 10);
}

TEST(DateWalk, EndDatesTheWalkNeverProducesStillEndIt) {
    struct Case {
        std::array<int32_t, 6> range;
        WalkDate last;  // the last day searched
    };
    const Case cases[] = {
        {{13, 2, 27, 13, 2, 30}, {13, 2, 28}},    // no 29 or 30 February
        {{12, 2, 28, 12, 2, 29}, {12, 2, 28}},    // nor in a leap year
        {{13, 4, 29, 13, 4, 31}, {13, 4, 30}},
        {{13, 12, 30, 13, 13, 1}, {13, 12, 31}},  // month 13 lies after December
        {{13, 2, 29, 13, 3, 2}, {13, 3, 2}},      // a start day past its month's end
    };
    for (const Case& c : cases) {
        SearchRequest r = smallRequest();
        r.dateRange = c.range;
        MemorySink sink;
        Cells cells;
        runModeSearch(r, cells.view(), sink);
        EXPECT_EQ(cells.month, c.last.month) << c.range[3] << "-" << c.range[4] << "-" << c.range[5];
        EXPECT_EQ(cells.day, c.last.day) << c.range[3] << "-" << c.range[4] << "-" << c.range[5];
    }
}

TEST(DateWalk, EmptyRangesStillWalkEveryDayWithoutReadingTheStopCell) {
    for (int which : {0, 1, 2}) {
        SearchRequest r = smallRequest();
        r.dateRange = {12, 2, 27, 12, 3, 2};
        r.timeRange = {15, 4, 5, 15, 4, 5};
        r.timeRange[which] = r.timeRange[which + 3] + 1;  // an empty hour, minute or second range
        MemorySink sink;
        Cells cells;
        cells.cont = 0;
        runModeSearch(r, cells.view(), sink);
        EXPECT_TRUE(sink.lines.empty());
        EXPECT_EQ(cells.month, 3) << which;
        EXPECT_EQ(cells.day, 2) << which;
    }
}

TEST(DateWalk, EmptyTimer0RangeReadsTheStopCellAtEveryCombination) {
    SearchRequest r = smallRequest();
    r.dateRange = {13, 1, 2, 13, 1, 9};
    r.timer0Min = 10;
    r.timer0Max = 9;
    MemorySink sink;
    Cells cells;
    cells.cont = 0;
    runModeSearch(r, cells.view(), sink);
    EXPECT_EQ(cells.day, 2);  // stopped at the first combination
    EXPECT_TRUE(sink.flushSizes.empty());
}

TEST(KeyWalk, EveryLineEndsWithItsKeySuffix) {
    SearchRequest r = smallRequest();
    r.keySearch = true;
    r.keyRules = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0};  // R and L may be held
    r.ivFrameMax = 0;
    const std::vector<std::string> lines = searchLines(r);
    ASSERT_EQ(lines.size(), 4u);  // keys 0x0FF, 0x1FF, 0x2FF and 1023
    const char* suffixes[] = {",RL", ",L", ",R", ","};
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(lines[i].ends_with(suffixes[i])) << lines[i];
    // Different keys give different seeds.
    EXPECT_NE(fields(lines[0])[16], fields(lines[3])[16]);
}

TEST(KeyWalk, ForbiddenCombinationsReadNoCell) {
    SearchRequest r = smallRequest();
    r.keySearch = true;
    r.keyRules = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // only 1023, at the end of the key range
    r.ivFrameMax = 5;
    MemorySink sink;
    Cells cells;
    runModeSearch(r, cells.view(), sink);
    EXPECT_EQ(sink.flushSizes, std::vector<std::size_t>{6});
    EXPECT_TRUE(sink.lines[0].ends_with(",")) << sink.lines[0];
}

TEST(Walk, RangesEndingAtTheTopOfTheIntRangeEnd) {
    SearchRequest r = smallRequest();
    r.dateRange = {13, 1, 2, 13, 1, 2};
    r.timeRange = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
    r.timer0Min = INT32_MAX - 1;
    r.timer0Max = INT32_MAX;
    r.ivFrameMax = 0;
    EXPECT_EQ(searchLines(r).size(), 2u);
}

}  // namespace
}  // namespace tarn
