// "result.txt": Shift-JIS lines ending in CR LF, under a header chosen by the
// mode flags.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "search/line_sink.hpp"

namespace tarn {

struct SearchRequest;

inline constexpr const char* kResultFileName = "result.txt";

// The header line of a request, without its line end.
std::string headerText(const SearchRequest& request);

// The result file, open for exclusive writing for as long as it lives.
class ResultFile final : public LineSink {
public:
    // Creates or truncates the file; isOpen() tells whether that worked.
    explicit ResultFile(const char* name = kResultFileName);
    ~ResultFile() override;
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    bool isOpen() const override { return file_ != nullptr; }
    void writeLine(std::string_view text);  // the text, then CR LF
    void writeLines(const LineStore& store, std::size_t count) override;

private:
    std::FILE* file_;
};

}  // namespace tarn
