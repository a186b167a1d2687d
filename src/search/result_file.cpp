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
    if (!isOpen()) return;  // after a failed write
    if (block_.capacity() == 0) block_.reserve(kBlockBytes);
    const std::size_t bytes = text.size() + kLineEnd.size();
    if (block_.size() + bytes > block_.capacity()) flush();
    if (bytes > block_.capacity()) {
        const uint64_t lineStart = written_;
        if (writeAll(text.data(), text.size()) && writeAll(kLineEnd.data(), kLineEnd.size())) return;
        written_ = lineStart;  // the line's first part alone must not stay
        truncateFile(file_, written_);
        return;
    }
    block_.insert(block_.end(), text.begin(), text.end());
    block_.insert(block_.end(), kLineEnd.begin(), kLineEnd.end());
}

void ResultFile::flush() {
    if (!isOpen() || block_.empty()) return;
    writeAll(block_.data(), block_.size());
    block_.clear();
}

bool ResultFile::writeAll(const char* bytes, std::size_t size) {
    if (failed_) return false;
    if (std::fwrite(bytes, 1, size, file_) == size) {
        written_ += size;
        return true;
    }
    // Part of the bytes may have reached the file: cut them off. The search
    // goes on without the file.
    failed_ = true;
    truncateFile(file_, written_);
    return false;
}

void ResultFile::writeLine(std::string_view text) {
    if (isOpen()) gather(text);
}

void ResultFile::writeLines(const LineStore& store, std::size_t count) {
    if (!isOpen()) return;
    for (std::size_t i = 0; i < count; ++i) gather(store.line(i));
}

}  // namespace tarn
