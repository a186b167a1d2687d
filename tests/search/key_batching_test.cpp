// The driver makes seeds and MT19937 states ahead, in batches that run
// across key combinations and seconds. None of that may show: every search
// here is compared with a reference walk that makes one seed at a time, line
// for line, flush for flush, and with the count the cells held at each flush
// (which pins where progress was reported). A stop from the sink must end
// the search at the next allowed key combination.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "search/key_walk.hpp"
#include "seed/cpu_dispatch.hpp"
#include "support/memory_sink.hpp"
#include "support/reference_walk.hpp"

namespace tarn {
namespace {

using testing::Cells;

using Flush = testing::ReferenceFlush;
using Outcome = testing::ReferenceOutcome;
using testing::referenceWalk;

// Records every flush with the count cell at that moment, and clears the
// stop cell during flush number `stopAt` (counted from 1; 0: never).
class RecordingSink final : public LineSink {
public:
    RecordingSink(Cells& cells, int stopAt) : cells_(cells), stopAt_(stopAt) {}
    std::vector<Flush> flushes;
    bool isOpen() const override { return true; }
    void writeLines(const LineStore& store, std::size_t count) override {
        Flush f{{}, cells_.count};
        for (std::size_t i = 0; i < count; ++i) f.lines.emplace_back(store.line(i));
        flushes.push_back(f);
        if (static_cast<int>(flushes.size()) == stopAt_) cells_.cont = 0;
    }

private:
    Cells& cells_;
    int stopAt_;
};

Outcome search(const SearchRequest& r, int stopAt = 0) {
    Cells cells;
    RecordingSink sink(cells, stopAt);
    runModeSearch(r, cells.view(), sink);
    return {sink.flushes, cells.count, cells.year, cells.month, cells.day};
}

struct Case {
    const char* name;
    bool keySearch;
    KeyRules rules;
    int timer0Count;
    std::array<int32_t, 6> time;
    int32_t minTimer0Hits = 1;
    bool windowMode = false;
    bool twoDays = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Key rules: every key with the byte-10 rules (540 a second); R and L only
// (0x0FF, 0x1FF, 0x2FF, 0x3FF: far apart); A and B only (the last four);
// A, B, Se and St (16); the directions with the byte-10 rules (9, sparse).
constexpr KeyRules kAll{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr KeyRules kShoulders{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0};
constexpr KeyRules kAB{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr KeyRules kFaceKeys{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr KeyRules kDirections{0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1};
constexpr std::array<int32_t, 6> kOneSecond{15, 4, 5, 15, 4, 5};
constexpr std::array<int32_t, 6> kSeconds{15, 4, 0, 15, 4, 4};
constexpr std::array<int32_t, 6> kFortySeconds{15, 4, 0, 15, 4, 39};
constexpr std::array<int32_t, 6> kMinutesAndSeconds{23, 58, 57, 23, 59, 59};

const Case kCases[] = {
    {"AllKeysOneTimer0", true, kAll, 1, kOneSecond},
    {"AllKeysThreeTimer0s", true, kAll, 3, kOneSecond, 2},
    // 540 points a second over 40 seconds: hashed from rows where the
    // kernel has them, in batches that end one second and start the next.
    {"AllKeysOneTimer0OverFortySeconds", true, kAll, 1, kFortySeconds},
    {"ShouldersOneTimer0", true, kShoulders, 1, kMinutesAndSeconds, 1, false, true},
    {"ShouldersThreeTimer0s", true, kShoulders, 3, kSeconds},
    {"ABSixtyThreeTimer0s", true, kAB, 63, kSeconds, 3},
    {"FaceKeysSixtyFourTimer0s", true, kFaceKeys, 64, kSeconds},
    {"DirectionsSixtyFiveTimer0s", true, kDirections, 65, kOneSecond, 2},
    // 16,740 points a second: more than the lookahead lays out from tables.
    {"AllKeysThirtyOneTimer0s", true, kAll, 31, kOneSecond},
    {"DirectionsThreeTimer0sOverTwoDays", true, kDirections, 3, kMinutesAndSeconds, 1, false, true},
    {"NoKeyWalkThreeTimer0s", false, KeyRules{}, 3, kMinutesAndSeconds},
    {"NoKeyWalkSixtyFiveTimer0s", false, KeyRules{}, 65, kSeconds},
    {"WindowModeFaceKeys", true, kFaceKeys, 3, kSeconds, 1, true},
};

SearchRequest requestFor(const Case& c) {
    SearchRequest r = testing::smallRequest();
    r.keySearch = c.keySearch;
    r.keyRules = c.rules;
    r.timeRange = c.time;
    r.timer0Min = 0xC70;
    r.timer0Max = 0xC70 + c.timer0Count - 1;
    r.minTimer0Hits = c.minTimer0Hits;
    if (c.twoDays) r.dateRange = {13, 2, 28, 13, 3, 1};
    if (c.windowMode) {
        r.windowMode = true;
        r.percentBand = -1;  // a trigger below 5 percent, any band
        r.groupMask = 15;
        r.advanceMin = 0;
        r.advanceMax = 3;
    } else {
        r.ivFrameMin = 0;
        r.ivFrameMax = 1;
        r.ivBounds[6] = 29;  // H of 29 or more: some seeds hit, most do not
    }
    return r;
}

class KeyBatching : public ::testing::TestWithParam<Case> {};

// At every dispatch this CPU runs: the lanes' seeds come from a kernel's
// message form or its row form, whichever the dispatch has.
TEST_P(KeyBatching, GivesTheLinesAndCellsOfTheOneSeedWalk) {
    const SearchRequest r = requestFor(GetParam());
    const Outcome expected = referenceWalk(r);
    ASSERT_GE(expected.flushes.size(), 3u) << "the case should flush several combinations";
    for (const CpuDispatch dispatch : availableCpuDispatches()) {
        const ScopedCpuDispatch scoped(dispatch);
        EXPECT_EQ(search(r), expected) << dispatchName(dispatch);
    }
}

TEST_P(KeyBatching, AStopFromTheSinkEndsAtTheNextKeyCombination) {
    const SearchRequest r = requestFor(GetParam());
    const int flushes = static_cast<int>(referenceWalk(r).flushes.size());
    for (const int stopAt : {1, 2, flushes / 2, flushes - 1}) {
        if (stopAt < 1) continue;
        EXPECT_EQ(search(r, stopAt), referenceWalk(r, stopAt)) << "stop during flush " << stopAt;
    }
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Searches, KeyBatching, ::testing::ValuesIn(kCases), caseName);

}  // namespace
}  // namespace tarn
