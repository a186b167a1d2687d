/*
 * Turns one JSON line into a vector and later compares a call's result with it. Parsing takes the
 * mode, the request, the decoded result file and five output cells, and any failure ends as
 * nullopt with a text in the error argument. The comparison looks at the file's bytes first and at
 * the cells only when these agree, so one vector yields one message.
 */
#include "conformance/vector.hpp"

#include <nlohmann/json.hpp>

#include "common/base64.hpp"
#include "common/request_json.hpp"

namespace tarn_tools {

std::optional<ConformanceVector> parseVector(const std::string& jsonLine, int line, std::string& error) {
    try {
        const nlohmann::json j = nlohmann::json::parse(jsonLine);
        ConformanceVector v;
        v.line = line;
        v.mode = j.at("expected").at("mode").get<std::string>();
        // The request reader takes JSON text, so the parsed object is written out again for it.
        if (!readRequestJson(j.at("request").dump(), v.args, error)) return std::nullopt;
        const auto file = decodeBase64(j.at("expected").at("result_b64").get<std::string>());
        if (!file) {
            error = "result_b64 is not base64";
            return std::nullopt;
        }
        v.expectedFile = *file;
        const auto& cells = j.at("expected").at("cells");
        // The order of these names fixes the index of each expected cell; describeMismatch lists
        // the actual cells in the same order.
        const char* names[5] = {"progressOut", "resultCountOut", "yearOut", "monthOut", "dayOut"};
        for (int i = 0; i < 5; ++i) v.expectedCells[i] = cells.at(names[i]).get<int32_t>();
        return v;
    } catch (const std::exception& e) {
        // A missing key or a value of the wrong type throws in the JSON library and lands here, so
        // one bad line does not stop the caller.
        error = e.what();
        return std::nullopt;
    }
}

std::string describeMismatch(const ConformanceVector& v, const std::string& actual, const TimecalcArgs::Cells& c) {
    const std::string& expected = v.expectedFile;
    if (actual != expected) {
        std::size_t i = 0;
        while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
        // The index counts from zero: "abX" against "abc" differs at byte 2, and "ab" against
        // "abc" also gives 2, with the note that the file ends.
        std::string where = "result.txt differs at byte " + std::to_string(i);
        if (i >= actual.size())
            where += " (file ends; expected " + std::to_string(expected.size()) + " bytes)";
        else if (i >= expected.size())
            where += " (expected file ends; got " + std::to_string(actual.size()) + " bytes)";
        return where;
    }
    const int32_t got[5] = {c.progressOut, c.resultCountOut, c.yearOut, c.monthOut, c.dayOut};
    const char* names[5] = {"progressOut", "resultCountOut", "yearOut", "monthOut", "dayOut"};
    for (int i = 0; i < 5; ++i)
        if (got[i] != v.expectedCells[i])
            return std::string(names[i]) + " is " + std::to_string(got[i]) + ", expected " +
                   std::to_string(v.expectedCells[i]);
    return {};
}

}  // namespace tarn_tools
