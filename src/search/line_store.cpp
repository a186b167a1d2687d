#include "search/line_store.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace tarn {

void LineBuilder::appendFormatted(const char* fmt, va_list args) {
    const std::size_t room = kLineBound - size_;
    const int n = std::vsnprintf(text_ + size_, room, fmt, args);
    if (n < 0) {
        text_[size_] = '\0';
        return;
    }
    // A text cut by the bound keeps what fits.
    size_ += static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room - 1;
}

void LineBuilder::format(const char* fmt, ...) {
    size_ = 0;
    va_list args;
    va_start(args, fmt);
    appendFormatted(fmt, args);
    va_end(args);
}

void LineBuilder::append(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    appendFormatted(fmt, args);
    va_end(args);
}

void LineBuilder::appendText(std::string_view text) {
    const std::size_t room = kLineBound - 1 - size_;
    const std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(text_ + size_, text.data(), n);
    size_ += n;
    text_[size_] = '\0';
}

void appendKeySuffix(LineBuilder& line, uint32_t key) {
    static constexpr std::string_view kKeyNames[10] = {
        "A", "B", "Se", "St", "\x81\xA8", "\x81\xA9", "\x81\xAA", "\x81\xAB", "R", "L",  // arrows: → ← ↑ ↓
    };
    line.appendText(",");
    for (int bit = 0; bit < 10; ++bit)
        if ((key & (1u << bit)) == 0) line.appendText(kKeyNames[bit]);
}

void LineStore::reserve(std::size_t lines) {
    ends_.reserve(lines);
    bytes_.reserve(lines * 128);
}

void LineStore::push(std::string_view line) {
    bytes_.insert(bytes_.end(), line.begin(), line.end());
    ends_.push_back(bytes_.size());
}

std::string_view LineStore::line(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return {bytes_.data() + begin, ends_[i] - begin};
}

void LineStore::truncate(std::size_t lines) {
    if (lines >= ends_.size()) return;
    ends_.resize(lines);
    bytes_.resize(lines == 0 ? 0 : ends_.back());
}

}  // namespace tarn
