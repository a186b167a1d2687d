// A result file for people and spreadsheets: Shift-JIS decoded to UTF-8,
// as an aligned table under the header's column names or as CSV. Both
// stream: the first rows are out before the rest of the file is read.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/result_reader.hpp"

namespace tarn_cli {

struct RowSelection {
    bool english = false;  // English column, nature, type and parent names
    std::size_t offset = 0;  // lines after the header skipped
    std::size_t limit = std::numeric_limits<std::size_t>::max();  // lines after the header shown
};

// The table of a result file: columns in terminal cells (CJK characters take
// two), numbers right-aligned and text left-aligned, every cell escaped for
// the terminal. The widths come from the header and the first rows
// (`lookAhead` of them, read when the table is made); a later cell that is
// wider widens its column from that row on, so nothing is ever cut.
class ResultTable {
public:
    static constexpr std::size_t kLookAhead = 1000;

    // Throws std::runtime_error naming the file when it is no result file
    // or cannot be read.
    ResultTable(const std::string& path, const RowSelection& selection, std::size_t lookAhead = kLookAhead);

    // Lines the table has, header included, when all of them are read
    // already; false when there are more than the look-ahead.
    bool knownLineCount(std::size_t& lines) const;

    // Writes the table; stops early when `out` fails (a pager that quit).
    void write(std::ostream& out);

    // Whether the file ended in a line cut off, left out of the table.
    bool lastLineCut() const { return reader_.lastLineCut(); }

private:
    bool nextRow(std::vector<std::string>& row);
    void fitColumns(const std::vector<std::string>& row, bool header);
    std::string rowText(const std::vector<std::string>& row) const;

    ResultReader reader_;
    RowSelection selection_;
    std::vector<std::vector<std::string>> ahead_;  // the header, then the first rows
    bool readAll_ = false;
    std::size_t shown_ = 0;
    std::vector<std::size_t> widths_;
    std::vector<bool> numeric_;
};

struct CsvOptions {
    RowSelection rows;
    bool terminal = false;  // escape every cell: the CSV goes to a terminal, not a file
    // A byte order mark first: spreadsheets on Windows take a CSV without
    // one for the local code page and garble the Japanese header.
    bool bom = false;
};

// The result file (either form) as CSV: RFC 4180 (fields quoted when they
// hold a comma, a quote or a line break), CR LF line ends, UTF-8. True when
// the file ended in a line cut off, which is left out (ResultReader::next).
bool writeCsv(const std::string& path, std::ostream& out, const CsvOptions& options = {});

// The CSV of the result file at `resultPath` written to `csvPath`, whole or
// not at all (a temporary file synced and renamed over it). Throws
// OutputError, with the reason, when it cannot be written.
void writeCsvFile(const std::string& resultPath, const std::string& csvPath, const CsvOptions& options);

// "result.csv" beside "result.txt" or "RESULT.TXT" (the extension in any
// case; any other name gets ".csv" added).
std::string csvPathFor(const std::string& outputPath);

// The refusal of an output whose CSV would be the output itself: "x.csv" in
// any case ("X.CSV" and "X.csv" are one file where names ignore case).
// `file` names the output in the message ("result file").
std::optional<std::string> csvNameClash(const std::string& outputPath, const std::string& file);

}  // namespace tarn_cli
