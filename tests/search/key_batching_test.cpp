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

#include "modes/mode_filter.hpp"
#include "search/calendar.hpp"
#include "search/key_walk.hpp"
#include "seed/advance_table.hpp"
#include "seed/mt19937.hpp"
#include "support/memory_sink.hpp"

namespace tarn {
namespace {

using testing::Cells;

// What a search hands out: each flush with the result count the cells held
// while it was written.
struct Flush {
    std::vector<std::string> lines;
    int32_t reportedCount;
    bool operator==(const Flush&) const = default;
};

struct Outcome {
    std::vector<Flush> flushes;
    int32_t count, year, month, day;
    bool operator==(const Outcome&) const = default;
};

// The plain walk: one seed at a time through makeInitialSeed, stopping
// after `stopAfterFlushes` flushes (-1: never).
Outcome referenceWalk(const SearchRequest& r, int stopAfterFlushes = -1) {
    auto filter = makeModeFilter(r);
    AdvanceTable table(3000);
    MtState mt;
    LineStore store;
    HitOutput out(store, r.keySearch);
    Outcome o{};
    int32_t written = 0;
    const auto report = [&](const WalkDate& d) { o.count = written, o.year = d.year, o.month = d.month, o.day = d.day; };
    WalkDate date{r.dateRange[0], r.dateRange[1], r.dateRange[2]};
    const WalkDate end{r.dateRange[3], r.dateRange[4], r.dateRange[5]};
    do {
        report(date);
        SeedPoint p{date.year, date.month, date.day, weekdayOf(date), 0, 0, 0, 1023};
        const auto& t = r.timeRange;
        for (p.hour = t[0]; p.hour <= t[3]; ++p.hour)
            for (p.minute = t[1]; p.minute <= t[4]; ++p.minute)
                for (p.second = t[2]; p.second <= t[5]; ++p.second)
                    for (uint32_t key = r.keySearch ? 0 : 1023; key <= 1023; ++key) {
                        if (!keyAllowed(r.keyRules, r.keySearch, key)) continue;
                        if (static_cast<int>(o.flushes.size()) == stopAfterFlushes) return o;
                        if (written > o.count) report(date);
                        p.key = key;
                        out.setKey(key);
                        store.clear();
                        int timer0WithHits = 0;
                        for (int32_t timer0 = r.timer0Min; timer0 <= r.timer0Max; ++timer0) {
                            const std::size_t before = store.size();
                            const uint64_t seed = makeInitialSeed(r, p, static_cast<uint32_t>(timer0));
                            if (filter->lastMtOutput() >= 0) mt.prepare(static_cast<uint32_t>(seed >> 32), 623);
                            table.fill(seed, 2830);
                            filter->examine(SeedView{seed, table, mt, p, timer0}, out);
                            if (store.size() > before) ++timer0WithHits;
                        }
                        if (timer0WithHits >= r.minTimer0Hits && store.size() > 0) {
                            Flush f{{}, o.count};
                            for (std::size_t i = 0; i < store.size(); ++i) f.lines.emplace_back(store.line(i));
                            written += static_cast<int32_t>(store.size());
                            o.flushes.push_back(f);
                        }
                    }
    } while (nextDay(date) && !isAfter(date, end));
    return o;
}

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
    runSearch(r, cells.view(), sink);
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
constexpr std::array<int32_t, 6> kMinutesAndSeconds{23, 58, 57, 23, 59, 59};

const Case kCases[] = {
    {"AllKeysOneTimer0", true, kAll, 1, kOneSecond},
    {"AllKeysThreeTimer0s", true, kAll, 3, kOneSecond, 2},
    {"ShouldersOneTimer0", true, kShoulders, 1, kMinutesAndSeconds, 1, false, true},
    {"ShouldersThreeTimer0s", true, kShoulders, 3, kSeconds},
    {"ABSixtyThreeTimer0s", true, kAB, 63, kSeconds, 3},
    {"FaceKeysSixtyFourTimer0s", true, kFaceKeys, 64, kSeconds},
    {"DirectionsSixtyFiveTimer0s", true, kDirections, 65, kOneSecond, 2},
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

TEST_P(KeyBatching, GivesTheLinesAndCellsOfTheOneSeedWalk) {
    const SearchRequest r = requestFor(GetParam());
    const Outcome expected = referenceWalk(r);
    ASSERT_GE(expected.flushes.size(), 3u) << "the case should flush several combinations";
    EXPECT_EQ(search(r), expected);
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
