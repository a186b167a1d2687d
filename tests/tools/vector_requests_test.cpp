// The conformance vectors' requests through both JSON readers: the
// conformance tool's permissive one takes every vector, the front end's
// checked one every vector except those that ask for an empty range or for
// positions the search never examines.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "common/request_json.hpp"
#include "request/request_json_checked.hpp"

namespace tarn_request {
namespace {

TEST(VectorRequests, LoadThroughBothJsonReaders) {
    // Vector line, and the fragment of the front end's refusal.
    const std::map<int, std::string> refused = {
        {14, "dateRange = [99, 5, 7, 99, 5, 6]: the first day is after the last"},
        {21, "the least B is above the greatest"},
        {30, "advanceMin = 2714, advanceMax = 2813: the search examines positions 0 to 2800 only"},
        {34, "timer0Min = 3998, timer0Max = 3997: the first Timer0 value is above the last"},
        {57, "advanceMax = 2821: the search examines positions 0 to 2800 only"},
        {58, "the first day is after the last"},
        {64, "advanceMax = 3733: the search examines positions 0 to 2800 only"},
    };
    std::ifstream in(TARN_SOURCE_DIR "/tests/data/vectors.jsonl");
    ASSERT_TRUE(in);
    int line = 0;
    for (std::string text; std::getline(in, text);) {
        ++line;
        SCOPED_TRACE("vector " + std::to_string(line));
        const std::string request = nlohmann::json::parse(text).at("request").dump();
        tarn_tools::TimecalcArgs permissive, checked;
        std::string error;
        EXPECT_TRUE(tarn_tools::readRequestJson(request, permissive, error)) << error;
        const bool ok = readRequestJsonChecked(request, checked, error);
        const auto refusal = refused.find(line);
        if (refusal == refused.end()) {
            EXPECT_TRUE(ok) << error;
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(refusal->second), std::string::npos) << error;
        }
    }
    EXPECT_EQ(line, 64);
}

}  // namespace
}  // namespace tarn_request
