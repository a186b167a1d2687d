// Property: for random requests of every mode, with a line store that starts
// small (2 to 6 lines) and key combinations that give far more lines, the
// result file holds exactly the lines of a reference walk, and
// resultCountOut never exceeds the record lines in the file.
//
// The reference walks the request the plain way: one seed at a time through
// makeInitialSeed and the mode's own filter, keeping every line in an
// unbounded list and applying the flush rule to it. The search under test
// runs through timecalc of the shared library and writes "result.txt".
#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

#include "core_bridge/raw_arguments.hpp"
#include "faults/process_support.hpp"
#include "search/request_decode.hpp"
#include "search/result_file.hpp"
#include "support/reference_walk.hpp"

namespace tarn::faults {
namespace {

using tarn_tools::TimecalcArgs;

struct Reference {
    std::vector<std::string> lines;  // header first
    int64_t lastReportedCount = 0;
};

Reference referenceWalk(const TimecalcArgs& a) {
    const SearchRequest r = decodeRequest(tarn_tools::rawArguments(a));
    const testing::ReferenceOutcome o = testing::referenceWalk(r);
    Reference ref;
    ref.lines.push_back(headerText(r));
    for (const std::string& line : o.lines()) ref.lines.push_back(line);
    ref.lastReportedCount = o.count;
    return ref;
}

// A request of a random mode whose key combinations give many lines.
TimecalcArgs randomRequest(std::mt19937& g) {
    auto pick = [&g](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    TimecalcArgs a = manyHitsRequest();
    const int onValue = pick(0, 1) ? 1 : 0x101;
    switch (pick(0, 11)) {
        case 0: a.ivPidMode = onValue; break;
        case 1: a.windowMode = onValue; break;
        case 2: a.patternMode = onValue; break;
        case 3: a.shuffleMode = onValue; break;
        case 4: a.lcgIvMode = onValue; break;
        case 5: a.inheritanceMode = onValue; break;
        case 6: a.inheritanceMode = onValue, a.ivPidMode = onValue; break;
        default: break;  // IvSearch, half of the requests: many lines
    }
    if (pick(0, 1)) {
        a.keySearch = 1;
        for (int i = 0, allowed = pick(1, 3); i < allowed; ++i) a.keyRules[pick(0, 9)] = static_cast<uint8_t>(pick(1, 255));
        a.keyRules[10] = static_cast<uint8_t>(pick(0, 1));
    }
    static constexpr std::array<std::array<int32_t, 3>, 4> kStarts{{{13, 2, 27}, {12, 12, 30}, {13, 4, 29}, {20, 6, 15}}};
    const auto& start = kStarts[pick(0, 3)];
    WalkDate end{start[0], start[1], start[2]};
    for (int d = pick(0, 2); d > 0; --d) nextDay(end);
    a.dateRange = {start[0], start[1], start[2], end.year, end.month, end.day};
    const int hour = pick(10, 12), minute = pick(0, 58), second = pick(0, 58);
    a.timeRange = {hour, minute, second, hour + pick(0, 1), minute + pick(0, 1), second + pick(0, 1)};
    a.timer0Min = pick(0, 1) ? pick(0xC00, 0xD00) : 65535 - pick(0, 4);
    a.timer0Max = a.timer0Min + pick(0, 4);  // a store of 2 to 6 lines
    a.minTimer0Hits = pick(-1, a.timer0Max - a.timer0Min + 2);
    a.ivFrameMin = pick(0, 3) ? pick(-2, 8) : pick(600, 620);
    a.ivFrameMax = a.ivFrameMin + pick(0, 30);
    a.ivOrderShifted = pick(0, 1);
    if (pick(0, 3) == 0) {  // narrower bounds and a hidden-power wish now and then
        for (int i = 0; i < 6; ++i) a.ivBounds[static_cast<std::size_t>(i)] = pick(10, 31), a.ivBounds[static_cast<std::size_t>(6 + i)] = pick(0, 10);
        a.hiddenPowerType = pick(-1, 15);
        a.hiddenPowerMin = pick(30, 50);
    }
    a.advanceMin = pick(-2, 40);
    a.advanceMax = pick(0, 5) ? a.advanceMin + pick(0, 60) : pick(2790, 3500);
    a.natureOffset = pick(0, 12), a.natureWanted = pick(0, 25), a.lcgPidKind = pick(0, 2);
    a.lcgIdA = pick(0, 65535), a.lcgIdB = pick(0, 65535), a.idA = pick(0, 65535), a.idB = pick(0, 65535);
    a.percentBand = pick(0, 11), a.thresholdClass = pick(0, 5), a.groupMask = pick(0, 15);
    for (auto& w : a.wantedDraws) w = pick(0, 3) ? 0 : pick(1, 52);
    a.runLength = pick(0, 2), a.patternVariant = pick(0, 1);
    for (auto& v : a.parentIvs) v = pick(0, 31);
    a.natureRule = pick(-1, 25), a.abilitySlot = pick(0, 3), a.genderClass = pick(0, 5);
    a.inheritanceVariant = pick(0, 1), a.pidRule = pick(1, 3), a.pidNature = pick(0, 25), a.topBitRule = pick(0, 1);
    return a;
}

TEST(LineProperty, NoLineGoesMissingAndTheCountNeverExceedsTheFile) {
    ScratchDir dir;
    const char* fixed = std::getenv("TARN_PROPERTY_SEED");
    const unsigned seed = fixed != nullptr ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
    SCOPED_TRACE("TARN_PROPERTY_SEED=" + std::to_string(seed));
    std::mt19937 g(seed);
    bool sawOverflowingCombination = false;
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        TimecalcArgs a = randomRequest(g);
        const Reference ref = referenceWalk(a);
        callTimecalc(a);
        const ResultText r = readResult();
        ASSERT_TRUE(r.exists);
        ASSERT_TRUE(r.whole);
        ASSERT_EQ(r.lines.size(), ref.lines.size());
        for (std::size_t i = 0; i < r.lines.size(); ++i) ASSERT_EQ(r.lines[i], ref.lines[i]) << "line " << i;
        EXPECT_EQ(a.cells.resultCountOut, ref.lastReportedCount);
        EXPECT_LE(a.cells.resultCountOut, static_cast<int64_t>(r.lines.size()) - 1);
        const int64_t capacity = int64_t{a.timer0Max} - a.timer0Min + 2;
        if (static_cast<int64_t>(ref.lines.size()) - 1 > capacity) sawOverflowingCombination = true;
    }
    EXPECT_TRUE(sawOverflowingCombination) << "no request gave more lines than its store starts with";
}

}  // namespace
}  // namespace tarn::faults
