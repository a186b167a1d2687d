// "result.txt": Shift-JIS lines ending in CR LF, under a header chosen by the
// mode flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "search/line_sink.hpp"

namespace tarn {

struct SearchRequest;

inline constexpr const char* kResultFileName = "result.txt";

// The header line of a request, without its line end.
std::string headerText(const SearchRequest& request);

// The result file, open for exclusive writing for as long as it lives.
//
// Lines are gathered in one block of kBlockBytes, each whole with its CR LF,
// and the block goes to the file in one write when the next line would not
// fit, and when the file closes: a search with many small flushes makes few
// system calls, every write holds whole lines, and nothing gathered is lost
// on close.
//
// A write that fails (a full disk, a file-size limit) cuts the file back to
// the end of the last whole block and closes the sink: the file keeps whole
// lines, a prefix of the search's, and no later block leaves a gap.
class ResultFile final : public LineSink {
public:
    static constexpr std::size_t kBlockBytes = std::size_t{64} << 10;

    // Creates or truncates the file; isOpen() tells whether that worked.
    explicit ResultFile(const char* name = kResultFileName);
    ~ResultFile() override;
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    bool isOpen() const override { return file_ != nullptr && !failed_; }
    void writeLine(std::string_view text);  // the text, then CR LF
    void writeLines(const LineStore& store, std::size_t count) override;
    // Writes what is gathered now.
    void flush();

private:
    void gather(std::string_view text);

    bool writeAll(const char* bytes, std::size_t size);  // false after a failed write

    std::FILE* file_;
    std::vector<char> block_;
    uint64_t written_ = 0;  // bytes of whole lines in the file
    bool failed_ = false;
};

}  // namespace tarn
