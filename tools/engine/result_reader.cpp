/*
 * Recognises a result file by its first line and then hands out its rows as separate fields. The
 * constructor compares that line with the headers a search can write, as Shift-JIS bytes or as
 * UTF-8 with Japanese or English column names, and refuses other input with a reason. The form it
 * finds decides how next() splits the lines that follow. Both read the same stream, which the
 * constructor leaves just behind the header, so the first next() gives the first row.
 */
#include "engine/result_reader.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/utf8_path.hpp"
#include "common/shift_jis.hpp"
#include "common/terminal_text.hpp"
#include "engine/english_names.hpp"
#include "search/request.hpp"
#include "search/result_file.hpp"

namespace tarn_engine {
namespace {

// No header is longer; a first line without a line end within this many
// bytes is not one.
constexpr std::size_t kHeaderLimit = 4096;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kJournalMagic = "tarn journal";

// Every header a search writes, in its Shift-JIS bytes: each mode with and
// without the key column.
std::vector<std::string> searchHeaders() {
    std::vector<std::string> headers;
    // Mode 0 sets none of the flags; seven modes, each with and without keys, make 14 headers.
    for (int mode = 0; mode < 7; ++mode)
        for (const bool keys : {false, true}) {
            tarn::SearchRequest r;
            r.windowMode = mode == 1;
            r.lcgIvMode = mode == 2;
            r.patternMode = mode == 3;
            r.shuffleMode = mode == 4;
            r.inheritanceMode = mode == 5;
            r.ivPidMode = mode == 6;
            r.keySearch = keys;
            headers.push_back(tarn::headerText(r));
        }
    return headers;
}

std::string joined(const std::vector<std::string>& fields) {
    std::string text;
    for (const auto& f : fields) text += (text.empty() ? "" : ",") + f;
    return text;
}

std::vector<std::string> englishHeader(const std::vector<std::string>& fields) {
    std::vector<std::string> english;
    for (const auto& f : fields) english.emplace_back(englishColumn(f));
    return english;
}

// How the first line of a file that is no result file begins, quoted safely.
std::string quoted(std::string_view line) {
    std::string text = "\"";
    text += tarn_tools::terminalText(line.substr(0, 60));
    text += line.size() > 60 ? "...\"" : "\"";
    return text;
}

}  // namespace

std::vector<std::string> decodedFields(const std::string& line) {
    // Split the bytes first: in Shift-JIS a comma byte (0x2C) is never the
    // second byte of a character, so splitting before decoding is exact.
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        // At the last field comma is npos, and npos - start is at least what is left, so substr
        // takes the rest. "a,b," gives three fields, the last one empty.
        fields.push_back(tarn_tools::shiftJisToUtf8(line.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return fields;
}

// Goes through the line with one flag for being inside quotes, where a comma is plain text and a
// doubled quote stands for one. The line "a,""b""",c gives the two fields a,"b" and c.
std::vector<std::string> csvFields(const std::string& line) {
    // Starts with one field, so an empty line gives one empty field and not none.
    std::vector<std::string> fields(1);
    bool quotedField = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quotedField) {
            if (c != '"') fields.back() += c;
            else if (i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
            else quotedField = false;
        } else if (c == '"') {
            quotedField = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

ResultReader::ResultReader(const std::string& path) : path_(path), in_(tarn_tools::utf8Path(path), std::ios::binary) {
    if (!in_) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    // The first line only, read as a stream is (a pipe or a FIFO works too):
    // at most kHeaderLimit bytes.
    std::string first;
    // The size is tested before get(), so no byte past the limit is taken from the stream. c is an
    // int so that the byte 0xFF is not mistaken for the end of the input.
    for (int c; first.size() < kHeaderLimit && (c = in_.get()) != std::char_traits<char>::eof();) {
        first += static_cast<char>(c);
        if (c == '\n') break;
    }
    if (in_.bad()) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    in_.clear();
    // Always throws, so the checks below can build on the ones before them: once the line end has
    // been checked for, end is a real position.
    const auto refuse = [&](const std::string& what) {
        throw NotAResultFile(path + ": " + what + "; tarn show reads the result files of tarn search (Shift-JIS) "
                                                  "and the UTF-8 CSV of --format csv");
    };
    if (first.empty()) refuse("the file is empty");
    // Comes before the check for zero bytes, because UTF-16 text in plain letters is full of them
    // and would be called binary data.
    if (first.rfind("\xFF\xFE", 0) == 0 || first.rfind("\xFE\xFF", 0) == 0) refuse("UTF-16 text, not a result file");
    if (first.rfind(kJournalMagic, 0) == 0) {
        const std::string suffix = ".journal";
        // For out.txt.journal the message adds "(show out.txt)"; a journal under another name gets
        // no such hint.
        const bool named = path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
        refuse("the journal of a search, not its result file" +
               (named ? " (show " + path.substr(0, path.size() - suffix.size()) + ")" : std::string()));
    }
    if (first.find('\0') != std::string::npos) refuse("binary data, not a result file");
    const std::size_t end = first.find('\n');
    if (end == std::string::npos)
        refuse(first.size() == kHeaderLimit ? "no line end in its first 4 KB: not a result file"
                                            : "one line without a line end: not a result file");
    // The mark and the CR are taken off only for the comparison. crlf is judged last, so a file
    // with a proper header but LF line ends is told just that.
    const bool bom = first.rfind(kUtf8Bom, 0) == 0;
    std::string line = first.substr(bom ? kUtf8Bom.size() : 0, end - (bom ? kUtf8Bom.size() : 0));
    const bool crlf = !line.empty() && line.back() == '\r';
    if (crlf) line.pop_back();

    bool known = false;
    for (const std::string& header : searchHeaders()) {
        const std::vector<std::string> japanese = decodedFields(header);
        // A line that began with a UTF-8 mark cannot be Shift-JIS, so its bytes are not tried
        // against that form.
        if (!bom && line == header) {
            form_ = Form::ShiftJis, header_ = japanese, known = true;
        } else if (line == joined(japanese) || line == joined(englishHeader(japanese))) {
            // Taken from the line itself, so the column names stay in the language the file uses.
            form_ = Form::Utf8Csv, header_ = csvFields(line), known = true;
        }
        if (known) break;
    }
    // (Qualified: std::quoted, seen through <filesystem>, would win by ADL.)
    if (!known) refuse("its first line " + tarn_engine::quoted(line) + " is not the header of a result file");
    if (!crlf)
        refuse("its lines end in LF, not CR LF: not a file as tarn search writes it");
}

bool ResultReader::next(std::vector<std::string>& fields) {
    if (!std::getline(in_, line_)) {
        if (in_.bad()) throw std::runtime_error("cannot read " + path_ + ": " + std::strerror(errno));
        return false;
    }
    // getline sets eofbit when it stops at the end of the input instead of at a line end. Such a
    // last row may be incomplete, so it is held back and only flagged. After a file that ends in
    // '\n' the next getline fails above and the flag is left alone.
    if (in_.eof()) {  // no '\n' after it
        lastLineCut_ = true;
        return false;
    }
    // getline removes only the '\n'; a CR left here would become part of the last field.
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    fields = form_ == Form::ShiftJis ? decodedFields(line_) : csvFields(line_);
    return true;
}

}  // namespace tarn_engine
