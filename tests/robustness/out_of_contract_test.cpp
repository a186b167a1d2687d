// Requests outside the caller's guarantees: every mode ends, quickly, with
// no read outside a buffer and no overflow (the sanitizer builds run these
// with the stream readers' bounds checks on), whatever the positions,
// frames, offsets, rule numbers, dates or Timer0 values.
#include <chrono>
#include <climits>
#include <future>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "search/calendar.hpp"
#include "seed/advance_table.hpp"
#include "seed/message.hpp"
#include "support/initial_seed.hpp"
#include "support/memory_sink.hpp"

namespace tarn {
namespace {

using testing::Cells;
using testing::MemorySink;
using testing::smallRequest;

// One way to switch a request to a mode. The setters capture nothing, so they convert to plain
// function pointers and the table can be constexpr.
struct ModeFlags {
    const char* name;
    void (*set)(SearchRequest&);
};

constexpr ModeFlags kModes[] = {
    {"IvSearch", [](SearchRequest&) {}},
    {"IvPidSearch", [](SearchRequest& r) { r.ivPidMode = true; }},
    {"WindowSearch", [](SearchRequest& r) { r.windowMode = true; }},
    {"PatternSearch", [](SearchRequest& r) { r.patternMode = true; }},
    {"ShuffleMatchSearch", [](SearchRequest& r) { r.shuffleMode = true; }},
    {"LcgIvNatureSearch", [](SearchRequest& r) { r.lcgIvMode = true; }},
    {"InheritanceSearch", [](SearchRequest& r) { r.inheritanceMode = true; }},
    {"InheritanceSearch+rare", [](SearchRequest& r) { r.inheritanceMode = r.ivPidMode = true; }},
    // Outside the one-flag rule the mode, header and fill disagree.
    {"LcgIv+Shuffle", [](SearchRequest& r) { r.lcgIvMode = r.shuffleMode = true; }},
    {"LcgIv+Inheritance", [](SearchRequest& r) { r.lcgIvMode = r.inheritanceMode = true; }},
};

// One set of values to force into a request, whatever mode it already has.
struct Extreme {
    const char* name;
    void (*set)(SearchRequest&);
};

// Most entries sit where 32-bit arithmetic would run over: a counter stepping past INT_MAX, or a
// position added to a natureOffset of INT_MAX. In the range from INT_MAX down to INT_MIN, max -
// min is -4294967295, which would wrap to 1 in 32 bits and make an empty range look like two
// values. No entry touches a mode flag, so each combines with every mode.
constexpr Extreme kExtremes[] = {
    {"positions at INT_MAX", [](SearchRequest& r) { r.advanceMin = INT_MAX - 2, r.advanceMax = INT_MAX; }},
    {"positions from INT_MIN", [](SearchRequest& r) { r.advanceMin = INT_MIN, r.advanceMax = 40; }},
    {"advanceMax INT_MIN", [](SearchRequest& r) { r.advanceMin = INT_MIN, r.advanceMax = INT_MIN; }},
    {"advanceMax above 2800", [](SearchRequest& r) { r.advanceMin = 2790, r.advanceMax = 3500; }},
    {"frames at INT_MAX", [](SearchRequest& r) { r.ivFrameMin = INT_MAX - 1, r.ivFrameMax = INT_MAX; }},
    {"frames from INT_MIN", [](SearchRequest& r) { r.ivFrameMin = INT_MIN, r.ivFrameMax = 3; }},
    {"frames past the outputs", [](SearchRequest& r) { r.ivFrameMin = 610, r.ivFrameMax = 700, r.ivOrderShifted = true; }},
    {"natureOffset INT_MAX", [](SearchRequest& r) { r.natureOffset = INT_MAX, r.advanceMax = 20; }},
    {"natureOffset INT_MIN", [](SearchRequest& r) { r.natureOffset = INT_MIN, r.advanceMax = 20; }},
    {"natureOffset with advanceMax 2800", [](SearchRequest& r) { r.natureOffset = 1 << 30, r.advanceMax = 2800; }},
    {"rules at INT_MIN", [](SearchRequest& r) {
         // All the rule numbers go to the extreme at once, so a single run covers them for the
         // mode under test.
         r.pidRule = r.pidNature = r.natureRule = r.abilitySlot = r.genderClass = INT_MIN;
         r.lcgPidKind = r.natureWanted = r.percentBand = r.thresholdClass = r.runLength = INT_MIN;
         r.hiddenPowerType = r.hiddenPowerMin = r.inheritanceVariant = INT_MIN;
         r.advanceMax = 50;
     }},
    {"rules at INT_MAX", [](SearchRequest& r) {
         r.pidRule = r.pidNature = r.natureRule = r.abilitySlot = r.genderClass = INT_MAX;
         r.lcgPidKind = r.natureWanted = r.percentBand = r.thresholdClass = r.runLength = INT_MAX;
         r.hiddenPowerType = r.hiddenPowerMin = r.inheritanceVariant = INT_MAX;
         r.advanceMax = 50;
     }},
    {"pidRule 2 with pidNature INT_MIN", [](SearchRequest& r) { r.pidRule = 2, r.pidNature = INT_MIN, r.advanceMax = 50; }},
    {"values and draws outside their ranges", [](SearchRequest& r) {
         // Near misses stand beside the extremes: 32 and 53 are one above the largest parent value
         // and draw that the random requests pick. Ordinary values such as 31 and 52 are mixed in.
         r.ivBounds = {INT_MAX, INT_MIN, INT_MAX, -1, 99, INT_MAX, INT_MIN, INT_MIN, -5, INT_MIN, 0, INT_MIN};
         r.parentIvs = {INT_MIN, INT_MAX, -1, 32, 99, 0, INT_MAX, INT_MIN, 31, -32, 64, 7};
         r.wantedDraws = {INT_MIN, INT_MAX, 53, -1, 1000, 52};
         r.advanceMax = 50;
     }},
    {"dates beyond the calendar", [](SearchRequest& r) {
         r.dateRange = {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX};
     }},
    {"month 0 and day 0", [](SearchRequest& r) { r.dateRange = {-1, 0, 0, -1, 1, 1}; }},
    {"times beyond the clock", [](SearchRequest& r) {
         r.timeRange = {INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX};
     }},
    {"Timer0 at INT_MAX", [](SearchRequest& r) { r.timer0Min = INT_MAX - 1, r.timer0Max = INT_MAX; }},
    {"Timer0 at INT_MIN", [](SearchRequest& r) { r.timer0Min = INT_MIN, r.timer0Max = INT_MIN + 1; }},
    {"Timer0 range empty by 2^32", [](SearchRequest& r) { r.timer0Min = INT_MAX, r.timer0Max = INT_MIN; }},
    {"minTimer0Hits INT_MIN", [](SearchRequest& r) { r.minTimer0Hits = INT_MIN; }},
};

TEST(OutOfContract, EveryModeEndsOnExtremeValues) {
    for (const ModeFlags& mode : kModes) {
        for (const Extreme& extreme : kExtremes) {
            SCOPED_TRACE(std::string(mode.name) + ", " + extreme.name);
            SearchRequest r = smallRequest();
            // These small ranges keep a run short. They are set before the extreme, which may
            // replace them.
            r.advanceMax = 100;
            r.ivFrameMax = 5;
            mode.set(r);
            extreme.set(r);
            // A generous watchdog: a few seeds take milliseconds.
            auto done = std::async(std::launch::async, [r] {
                MemorySink sink;
                Cells cells;
                try {
                    runModeSearch(r, cells.view(), sink);
                } catch (const std::length_error&) {
                    // A table limit reached ends the search; timecalc catches it.
                }
                return sink.lines.size();
            });
            ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the search hangs";
            // Rethrows whatever the task threw apart from length_error, so another exception fails
            // the test instead of being lost.
            done.get();
        }
    }
}

// The nature test is off for a pidNature below 1, however far below.
TEST(OutOfContract, PidNatureFarBelowOneListsAsZeroDoes) {
    // Lists the request with pidNature 0, then with INT_MIN and nothing else changed, and expects
    // the same lines.
    SearchRequest r = smallRequest();
    r.ivPidMode = true;
    r.ivFrameMax = 40;
    r.advanceMax = 2800;
    r.pidRule = 2;
    r.pidNature = 0;
    // An identifier that makes position 5 of the one seed pass the rare test.
    SeedPoint p;
    // This must be the date and time the request itself searches, or idA would be derived from
    // another seed's words.
    p.year = 13, p.month = 1, p.day = 2, p.weekday = weekdayOf({13, 1, 2});
    p.hour = 15, p.minute = 4, p.second = 5;
    AdvanceTable table(3000);
    table.fill(testing::makeInitialSeed(r, p, static_cast<uint32_t>(r.timer0Min)), 10);
    // Folds the two halves of the word together, so that idA XOR high half XOR low half is 0. For
    // a word 0x12345678 this gives 0x1234 ^ 0x5678 = 0x444C.
    r.idA = static_cast<int32_t>((table.u(5) ^ (table.u(5) >> 16)) & 0xFFFF);
    const auto expected = testing::searchLines(r);
    // Two empty lists would be equal as well and prove nothing.
    ASSERT_FALSE(expected.empty());
    r.pidNature = INT_MIN;
    EXPECT_EQ(testing::searchLines(r), expected);
}

// kMaxPositions itself is already refused, so the largest position allowed is one less. INT64_MAX
// is included because adding even 1 to it before the check would overflow.
TEST(AdvanceTableLimit, APositionBeyondTheLimitIsRefusedNotAllocated) {
    AdvanceTable table(3000);
    table.fill(0x1234, 100);
    for (const int64_t n : {AdvanceTable::kMaxPositions, AdvanceTable::kMaxPositions + 1, int64_t{INT64_MAX}})
        EXPECT_THROW(table.extendTo(n), std::length_error) << n;
    EXPECT_THROW(table.fill(0x1234, INT64_MAX), std::length_error);
    table.extendTo(5000);  // growth below the limit keeps the seed's stream
    // The reference reaches 5000 in one fill, while table got there from 100 and after several
    // refused calls. Equal states show that neither the growth nor the refusals disturbed the
    // stream.
    AdvanceTable fresh(6000);
    fresh.fill(0x1234, 5000);
    EXPECT_EQ(table.state(5000), fresh.state(5000));
}

}  // namespace
}  // namespace tarn
