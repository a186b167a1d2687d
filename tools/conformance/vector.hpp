// One conformance vector: a request by parameter name with its expected
// result file and cells.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/timecalc_args.hpp"

namespace tarn_tools {

struct ConformanceVector {
    int line = 0;  // line number in the vectors file
    std::string mode;
    TimecalcArgs args;
    std::string expectedFile;  // the bytes of "result.txt"
    std::array<int32_t, 5> expectedCells{};  // progressOut, resultCountOut, yearOut, monthOut, dayOut
};

// Parses one line of the vectors file; on failure returns nullopt and sets
// `error`.
std::optional<ConformanceVector> parseVector(const std::string& jsonLine, int line, std::string& error);

// Compares what a call produced with the vector; empty when they agree,
// otherwise the first difference, in words.
std::string describeMismatch(const ConformanceVector& v, const std::string& actualFile,
                             const TimecalcArgs::Cells& actualCells);

}  // namespace tarn_tools
