#include "search/result_file.hpp"

#include "search/exclusive_file.hpp"
#include "search/line_store.hpp"
#include "search/request.hpp"

namespace tarn {
namespace {

// Shift-JIS bytes of the six headers and of the key-input column.
constexpr const char* kHeaders[6] = {
    "\x94N,\x8C\x8E,\x93\xFA,\x8E\x9E,\x95\xAA,\x95" "b,Timer0,\x90\xAB\x8Ai\x92l\x97\x90\x90\x94\x8F\xC1\x94\xEF,\x8F\x89\x8A\xFAseed",
    "\x94N,\x8C\x8E,\x93\xFA,\x8E\x9E,\x95\xAA,\x95" "b,Timer0,\x90\xAB\x8Ai\x92l\x97\x90\x90\x94\x8F\xC1\x94\xEF,\x90\xAB\x8Ai,H,A,B,C,D,S,\x82\xDF\x82\xB4\x83p,\x88\xD0\x97\xCD,\x8F\x89\x8A\xFAseed",
    "\x94N,\x8C\x8E,\x93\xFA,\x8E\x9E,\x95\xAA,\x95" "b,Timer0,\x90\xAB\x8Ai\x92l\x97\x90\x90\x94\x8F\xC1\x94\xEF\x89\xBA\x8C\xC0,\x8F\xE3\x8C\xC0,\x8F\x89\x8A\xFAseed",
    "\x94N,\x8C\x8E,\x93\xFA,\x8E\x9E,\x95\xAA,\x95" "b,Timer0,\x8C\xC2\x91\xCC\x92l\x97\x90\x90\x94\x8F\xC1\x94\xEF,H,A,B,C,D,S,\x8F\x89\x8A\xFAseed,\x90\xAB\x8Ai\x92l\x97\x90\x90\x94\x8F\xC1\x94\xEF,\x88\xE2\x93`1,\x88\xE2\x93`2,\x88\xE2\x93`3,\x90\xAB\x95\xCA,\x93\xC1\x90\xAB",
    "\x94N,\x8C\x8E,\x93\xFA,\x8E\x9E,\x95\xAA,\x95" "b,Timer0,\x8C\xC2\x91\xCC\x92l\x97\x90\x90\x94\x8F\xC1\x94\xEF,H,A,B,C,D,S,\x82\xDF\x82\xB4\x83p,\x88\xD0\x97\xCD,\x8F\x89\x8A\xFAseed,\x90\xAB\x8Ai\x92l\x97\x90\x90\x94\x8F\xC1\x94\xEF,\x97\x90\x90\x94\x92l,\x90\xAB\x8Ai\x92l",
    "\x94N,\x8C\x8E,\x93\xFA,\x8E\x9E,\x95\xAA,\x95" "b,Timer0,\x8F\xC1\x94\xEF\x90\x94,H,A,B,C,D,S,\x82\xDF\x82\xB4\x83p,\x88\xD0\x97\xCD,\x8F\x89\x8A\xFAseed",
};
constexpr const char* kKeyColumn = ",\x83L\x81[\x93\xFC\x97\xCD";

// Written in binary: the line end is written as its two bytes everywhere.
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::string headerText(const SearchRequest& request) {
    std::string header = kHeaders[request.headerNumber() - 1];
    if (request.keySearch) header += kKeyColumn;
    return header;
}

ResultFile::ResultFile(const char* name) : file_(openExclusive(name)) {
    // The block is the buffer: each write goes straight to the file.
    if (file_ != nullptr) std::setvbuf(file_, nullptr, _IONBF, 0);
}

ResultFile::~ResultFile() {
    if (file_ == nullptr) return;
    flush();
    std::fclose(file_);
}

void ResultFile::gather(std::string_view text) {
    // The block's storage is taken once, before anything is gathered, and
    // never grows: a failing allocation loses no line, and every write holds
    // whole lines.
    if (block_.capacity() == 0) block_.reserve(kBlockBytes);
    const std::size_t bytes = text.size() + kLineEnd.size();
    if (block_.size() + bytes > block_.capacity()) flush();
    if (bytes > block_.capacity()) {
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fwrite(kLineEnd.data(), 1, kLineEnd.size(), file_);
        return;
    }
    block_.insert(block_.end(), text.begin(), text.end());
    block_.insert(block_.end(), kLineEnd.begin(), kLineEnd.end());
}

void ResultFile::flush() {
    if (file_ == nullptr || block_.empty()) return;
    // Errors of single writes are not detected; the search goes on.
    std::fwrite(block_.data(), 1, block_.size(), file_);
    block_.clear();
}

void ResultFile::writeLine(std::string_view text) {
    if (file_ != nullptr) gather(text);
}

void ResultFile::writeLines(const LineStore& store, std::size_t count) {
    if (file_ == nullptr) return;
    for (std::size_t i = 0; i < count; ++i) gather(store.line(i));
}

}  // namespace tarn
