// Reads a result file row by row, whichever form it has: the Shift-JIS file
// of a search (CR LF lines under a mode's header) or the UTF-8 CSV written
// beside it (a byte order mark allowed, Japanese or English column names).
// Anything else is refused with a message saying what the file is.
#pragma once

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarn_engine {

// A file that is readable but holds no result: the message says what it is.
class NotAResultFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ResultReader {
public:
    enum class Form { ShiftJis, Utf8Csv };

    // Opens and identifies the file from its first line. Throws
    // NotAResultFile naming the file and what it holds instead, and
    // std::runtime_error when it cannot be read.
    explicit ResultReader(const std::string& path);

    Form form() const { return form_; }
    // The fields of the header, in UTF-8.
    const std::vector<std::string>& header() const { return header_; }
    // The fields of the next line in UTF-8; false at the end of the file.
    // A last line without its line end is cut off (a search stopped at
    // once, before --resume cut it back): it is not given, since its last
    // cell may read as a whole value, and lastLineCut() says so.
    // Throws std::runtime_error when the file cannot be read on.
    bool next(std::vector<std::string>& fields);
    bool lastLineCut() const { return lastLineCut_; }

private:
    std::string path_;
    std::ifstream in_;
    Form form_ = Form::ShiftJis;
    std::vector<std::string> header_;
    std::string line_;
    bool lastLineCut_ = false;
};

// The fields of one line of a result file (line end removed), decoded.
std::vector<std::string> decodedFields(const std::string& shiftJisLine);

// The fields of one CSV record (RFC 4180 quoting) without its line end.
std::vector<std::string> csvFields(const std::string& line);

}  // namespace tarn_engine
