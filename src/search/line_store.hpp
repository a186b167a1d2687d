// Record lines: one line being formatted, and the store of the finished lines
// of one key combination.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarn {

// Every formatting into a line is bounded to this many bytes, zero included.
inline constexpr std::size_t kLineBound = 1024;

class LineBuilder {
public:
    LineBuilder() = default;
    // Copies only the text in use, not the whole bound.
    LineBuilder(const LineBuilder& other) { *this = other; }
    LineBuilder& operator=(const LineBuilder& other) {
        std::memcpy(text_, other.text_, other.size_ + 1);
        size_ = other.size_;
        return *this;
    }

    // Formats from the start of the line, then appends; both bounded.
    [[gnu::format(printf, 2, 3)]] void format(const char* fmt, ...);
    [[gnu::format(printf, 2, 3)]] void append(const char* fmt, ...);
    void appendText(std::string_view text);

    std::string_view text() const { return {text_, size_}; }
    void clear() { size_ = 0, text_[0] = '\0'; }

private:
    void appendFormatted(const char* fmt, std::va_list args);

    char text_[kLineBound] = {};
    std::size_t size_ = 0;
};

// ",", then the name of every held key (cleared bit) from bit 0 to bit 9.
void appendKeySuffix(LineBuilder& line, uint32_t key);

// The lines of one key combination. It grows as needed, so no line is ever
// dropped for want of room; its memory is kept from one key combination to
// the next, so a search allocates only while its largest combination grows.
class LineStore {
public:
    void reserve(std::size_t lines);
    std::size_t size() const { return ends_.size(); }
    void push(std::string_view line);
    std::string_view line(std::size_t i) const;
    void truncate(std::size_t lines);
    void clear() { truncate(0); }

private:
    std::vector<char> bytes_;
    std::vector<std::size_t> ends_;
};

}  // namespace tarn
