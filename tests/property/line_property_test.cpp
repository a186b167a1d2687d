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
#include "property/random_request.hpp"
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
