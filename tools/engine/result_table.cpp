/*
 * Turns a result file into an aligned terminal table or into CSV. Both outputs draw their rows
 * from a ResultReader through SelectedRows, which applies the offset, the limit and the English
 * names. The table reads its header and first rows when constructed, to settle widths and
 * alignment; write() then prints those and streams the rest from the same reader, whose position
 * carries over. CSV needs no widths, so it streams from the header on, and the file variant
 * commits only after the last row.
 */
#include "engine/result_table.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "common/terminal_text.hpp"
#include "common/utf8_path.hpp"
#include "engine/english_names.hpp"
#include "engine/output_file.hpp"
#include "engine/replacing_file.hpp"

namespace tarn_cli {
namespace {

// The code point at `i` of UTF-8 text; moves `i` past it.
char32_t nextCodePoint(const std::string& s, std::size_t& i) {
    // The lead byte gives the number of continuation bytes and, masked, the top bits: E3 81 82
    // starts as 3, becomes 0xC1, then 0x3042. A sequence cut off by the end of the string yields
    // what it has. `i` must be inside the string.
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    ++i;
    for (; extra > 0 && i < s.size(); --extra, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

// Terminal cells of a code point: two for the wide East Asian blocks.
int cellWidth(char32_t cp) {
    // The range ending at 0xFF60 leaves the half-width katakana after it at one cell.
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1FAFF);
    return wide ? 2 : 1;
}

std::size_t displayWidth(const std::string& s) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < s.size();) width += static_cast<std::size_t>(cellWidth(nextCodePoint(s, i)));
    return width;
}

// A whole number, negative ones included (the window mode prints -1).
bool isNumber(const std::string& s) {
    // A lone "-" and an empty string are no numbers, and neither is "1.5" or "+3".
    const std::size_t from = !s.empty() && s[0] == '-' ? 1 : 0;
    return s.size() > from && std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(),
                                          [](char c) { return c >= '0' && c <= '9'; });
}

// The kinds of the header's columns, for the English names of cells.
std::vector<CellKind> cellKinds(const std::vector<std::string>& header) {
    std::vector<CellKind> kinds;
    for (const auto& name : header) kinds.push_back(cellKindOf(name));
    return kinds;
}

// A row in the names asked for: the header's, or a line's cells.
void translate(std::vector<std::string>& row, const std::vector<CellKind>* kinds) {
    // Null `kinds` marks the header row. A line with more cells than the header has its surplus
    // treated as Plain.
    for (std::size_t c = 0; c < row.size(); ++c)
        row[c] = kinds == nullptr ? std::string(englishColumn(row[c]))
                                  : englishCell(c < kinds->size() ? (*kinds)[c] : CellKind::Plain, row[c]);
}

// Reads the rows the selection asks for, in the names it asks for.
class SelectedRows {
public:
    // The kinds come from the file's own header names, before any translation. The reader is held
    // by reference and must outlive this object.
    SelectedRows(ResultReader& reader, const RowSelection& selection)
        : reader_(reader), selection_(selection), kinds_(cellKinds(reader.header())) {}

    std::vector<std::string> header() const {
        std::vector<std::string> row = reader_.header();
        if (selection_.english) translate(row, nullptr);
        return row;
    }

    bool next(std::vector<std::string>& row) {
        // Tested before any read, so a reached limit takes no further line from the reader. With
        // offset 2 and limit 3, the first call drops two lines and gives the third; the fourth
        // call returns false.
        if (given_ >= selection_.limit) return false;
        for (; skipped_ < selection_.offset; ++skipped_)
            if (!reader_.next(row)) return false;
        if (!reader_.next(row)) return false;
        ++given_;
        if (selection_.english) translate(row, &kinds_);
        return true;
    }

private:
    ResultReader& reader_;
    RowSelection selection_;
    std::vector<CellKind> kinds_;
    std::size_t skipped_ = 0, given_ = 0;
};

void escapeCells(std::vector<std::string>& row) {
    for (auto& cell : row) cell = tarn_tools::terminalText(cell);
}

}  // namespace

ResultTable::ResultTable(const std::string& path, const RowSelection& selection, std::size_t lookAhead)
    : reader_(path), selection_(selection) {
    SelectedRows rows(reader_, selection_);
    ahead_.push_back(rows.header());
    escapeCells(ahead_.back());
    fitColumns(ahead_.back(), true);
    std::vector<std::string> row;
    // The header is already in `ahead_`, so `<=` admits exactly `lookAhead` rows after it. A
    // selection that ends just there leaves `readAll_` false, since no further read was tried.
    while (ahead_.size() <= lookAhead) {
        if (!rows.next(row)) {
            readAll_ = true;
            break;
        }
        escapeCells(row);
        fitColumns(row, false);
        ahead_.push_back(row);
    }
    shown_ = ahead_.size() - 1;
}

bool ResultTable::knownLineCount(std::size_t& lines) const {
    // `lines` is set either way, but is the full count only when true is returned.
    lines = ahead_.size();
    return readAll_;
}

void ResultTable::fitColumns(const std::vector<std::string>& row, bool header) {
    for (std::size_t c = 0; c < row.size(); ++c) {
        // A column counts as numeric until a non-empty cell below the header disproves it; empty
        // cells leave it so. Rows longer than the header add columns here, which rowText() relies
        // on when it indexes both vectors.
        if (c >= widths_.size()) widths_.push_back(0), numeric_.push_back(true);
        widths_[c] = std::max(widths_[c], displayWidth(row[c]));
        if (!header && !row[c].empty() && !isNumber(row[c])) numeric_[c] = false;
    }
}

std::string ResultTable::rowText(const std::vector<std::string>& row) const {
    std::string text;
    for (std::size_t c = 0; c < row.size(); ++c) {
        const std::string& f = row[c];
        // Padding is counted in terminal cells, not bytes: a two-cell character in a column six
        // wide gets four spaces. The min keeps the unsigned subtraction from wrapping.
        const std::string pad(widths_[c] - std::min(widths_[c], displayWidth(f)), ' ');
        if (c > 0) text += "  ";
        // The header row is aligned as its column is; no spaces end a row.
        text += numeric_[c] ? pad + f : (c + 1 < row.size() ? f + pad : f);
    }
    text += '\n';
    return text;
}

void ResultTable::write(std::ostream& out) {
    for (const auto& row : ahead_) {
        out << rowText(row);
        if (!out) return;
    }
    if (readAll_) return;
    // Past the look-ahead: each row as it is read, and the selection goes on
    // where the look-ahead stopped.
    RowSelection rest = selection_;
    // The look-ahead has already consumed the offset, so skipping again would lose rows. The limit
    // shrinks by the rows held: 1500 with 1000 shown leaves 500.
    rest.offset = 0;
    rest.limit = selection_.limit - std::min(selection_.limit, shown_);
    SelectedRows rows(reader_, rest);
    for (std::vector<std::string> row; rows.next(row) && out;) {
        escapeCells(row);
        fitColumns(row, false);
        out << rowText(row);
    }
}

void writeCsvFile(const std::string& resultPath, const std::string& csvPath, const CsvOptions& options) {
    ReplacingFile csv(csvPath);
    writeCsv(resultPath, csv.stream(), options);
    // An exception while reading or writing skips this step, so the new CSV is not put in place.
    csv.commit();
}

namespace {

std::string lowerExtension(const std::string& path) {
    std::string ext = tarn_tools::utf8String(tarn_tools::utf8Path(path).extension());
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

}  // namespace

std::string csvPathFor(const std::string& outputPath) {
    const std::string ext = lowerExtension(outputPath);
    // "run.TXT" becomes "run.csv", while "run.dat" becomes "run.dat.csv" and keeps its own
    // extension.
    if (ext == ".txt" || ext == ".csv")
        return tarn_tools::utf8String(tarn_tools::utf8Path(outputPath).replace_extension(".csv"));
    return outputPath + ".csv";
}

std::optional<std::string> csvNameClash(const std::string& outputPath, const std::string& file) {
    if (lowerExtension(outputPath) != ".csv") return std::nullopt;
    const std::string csvPath = csvPathFor(outputPath);
    // For "X.CSV" the CSV path is "X.csv", a different string, so the message adds the remark on
    // case; for "x.csv" both are equal and it is left out.
    return "--format csv writes the CSV as " + csvPath + ", the name of the " + file + " itself" +
           (csvPath == outputPath ? "" : " where names ignore case") + ": name the " + file + " otherwise (" +
           tarn_tools::utf8String(tarn_tools::utf8Path(csvPath).replace_extension(".txt")) + ")";
}

bool writeCsv(const std::string& path, std::ostream& out, const CsvOptions& options) {
    ResultReader reader(path);
    if (options.bom) out << "\xEF\xBB\xBF";
    SelectedRows rows(reader, options.rows);
    // The row is taken by value, so escaping changes a copy. It comes before the quoting test,
    // which must see the text actually written.
    const auto writeRow = [&](std::vector<std::string> row) {
        if (options.terminal) escapeCells(row);
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) out << ',';
            const std::string& f = row[c];
            // Inner quotes are doubled: a"b becomes "a""b".
            if (f.find_first_of(",\"\r\n") == std::string::npos) {
                out << f;
                continue;
            }
            out << '"';
            for (const char ch : f) out << (ch == '"' ? "\"\"" : std::string(1, ch));
            out << '"';
        }
        out << "\r\n";
    };
    writeRow(rows.header());
    // `out` is tested first, so a failed stream stops the reading too.
    for (std::vector<std::string> row; out && rows.next(row);) writeRow(row);
    return reader.lastLineCut();
}

}  // namespace tarn_cli
