// A result file for people and spreadsheets: Shift-JIS decoded to UTF-8,
// as an aligned table under the header's column names or as CSV.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace tarn_cli {

// The fields of one line of a result file (line end removed), decoded.
std::vector<std::string> decodedFields(const std::string& shiftJisLine);

// The result file at `path` as a table: columns wide enough for every
// field, in terminal cells (CJK characters take two), numbers right-aligned
// and text left-aligned. Reads the file twice (widths, then rows), so a
// file of any size is shown with little memory. Throws std::runtime_error
// naming the file when it cannot be read.
void writeTable(const std::string& path, std::ostream& out);

// The result file as CSV (RFC 4180: fields quoted when they hold a comma, a
// quote or a line break; CR LF line ends; UTF-8, after a byte order mark
// when `bom`: spreadsheets on Windows take a CSV without one for the local
// code page and garble the Japanese header).
void writeCsv(const std::string& path, std::ostream& out, bool bom = false);

// "result.csv" beside "result.txt" (any other name gets ".csv" added; a
// result file named "x.csv" gets itself back, a clash callers refuse).
std::string csvPathFor(const std::string& outputPath);

}  // namespace tarn_cli
