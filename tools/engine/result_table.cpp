#include "engine/result_table.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "common/shift_jis.hpp"
#include "common/utf8_path.hpp"

namespace tarn_cli {
namespace {

// The code point at `i` of UTF-8 text; moves `i` past it.
char32_t nextCodePoint(const std::string& s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    ++i;
    for (; extra > 0 && i < s.size(); --extra, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

// Terminal cells of a code point: two for the wide East Asian blocks.
int cellWidth(char32_t cp) {
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6);
    return wide ? 2 : 1;
}

std::size_t displayWidth(const std::string& s) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < s.size();) width += static_cast<std::size_t>(cellWidth(nextCodePoint(s, i)));
    return width;
}

bool isNumber(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<std::string> decodedFields(const std::string& line) {
    // Split the bytes first: in Shift-JIS a comma byte (0x2C) is never the
    // second byte of a character, so splitting before decoding is exact.
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(tarn_tools::shiftJisToUtf8(line.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return fields;
}

namespace {

void forEachRow(const std::string& path, const std::function<void(const std::vector<std::string>&)>& visit) {
    std::ifstream in(tarn_tools::utf8Path(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        visit(decodedFields(line));
    }
    if (in.bad()) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
}

}  // namespace

void writeTable(const std::string& path, std::ostream& out) {
    std::vector<std::size_t> widths;
    std::vector<bool> numeric;
    bool header = true;
    forEachRow(path, [&](const std::vector<std::string>& row) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c >= widths.size()) widths.push_back(0), numeric.push_back(true);
            widths[c] = std::max(widths[c], displayWidth(row[c]));
            if (!header && !row[c].empty() && !isNumber(row[c])) numeric[c] = false;
        }
        header = false;
    });
    forEachRow(path, [&](const std::vector<std::string>& row) {
        std::string text;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string& f = row[c];
            const std::string pad(widths[c] - std::min(widths[c], displayWidth(f)), ' ');
            if (c > 0) text += "  ";
            // The header row is aligned as its column is.
            text += numeric[c] ? pad + f : (c + 1 < row.size() ? f + pad : f);
        }
        out << text << '\n';
    });
}

std::string csvPathFor(const std::string& outputPath) {
    const std::filesystem::path p = tarn_tools::utf8Path(outputPath);
    if (p.extension() == ".txt" || p.extension() == ".csv")
        return tarn_tools::utf8String(std::filesystem::path(p).replace_extension(".csv"));
    return outputPath + ".csv";
}

void writeCsv(const std::string& path, std::ostream& out, bool bom) {
    if (bom) out << "\xEF\xBB\xBF";
    forEachRow(path, [&](const std::vector<std::string>& row) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) out << ',';
            const std::string& f = row[c];
            if (f.find_first_of(",\"\r\n") == std::string::npos) {
                out << f;
                continue;
            }
            out << '"';
            for (const char ch : f) out << (ch == '"' ? "\"\"" : std::string(1, ch));
            out << '"';
        }
        out << "\r\n";
    });
}

}  // namespace tarn_cli
