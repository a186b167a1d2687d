// Record lines: one line being formatted, and the store of the finished lines
// of one key combination.
#pragma once

#include <charconv>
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
        std::memcpy(text_, other.text_, other.size_);
        size_ = other.size_;
        return *this;
    }

    // Every append is bounded: a text that would pass the bound keeps what
    // fits. Numbers are written by hand, not by printf: these run for every
    // line a search writes.
    LineBuilder& clear() {
        size_ = 0;
        return *this;
    }
    LineBuilder& appendText(std::string_view text) {
        const std::size_t room = kLineMax - size_;
        const std::size_t n = text.size() < room ? text.size() : room;
        std::memcpy(text_ + size_, text.data(), n);
        size_ += n;
        return *this;
    }
    LineBuilder& appendChar(char c) {
        if (size_ < kLineMax) text_[size_++] = c;
        return *this;
    }
    // As printf's %d.
    LineBuilder& appendDecimal(int64_t value) {
        if (kLineMax - size_ < 20) return appendNear(value, 10);
        size_ = static_cast<std::size_t>(std::to_chars(text_ + size_, text_ + kLineMax, value).ptr - text_);
        return *this;
    }
    // As printf's %x: lower case, no leading zeros.
    LineBuilder& appendHex(uint32_t value) {
        if (kLineMax - size_ < 8) return appendNear(value, 16);
        size_ = static_cast<std::size_t>(std::to_chars(text_ + size_, text_ + kLineMax, value, 16).ptr - text_);
        return *this;
    }
    // As printf's %08X: upper case, eight digits.
    LineBuilder& appendHex8(uint32_t value) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        char digits[8];
        for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = kDigits[value & 0xF];
        return appendText({digits, 8});
    }

    std::string_view text() const { return {text_, size_}; }

private:
    static constexpr std::size_t kLineMax = kLineBound - 1;  // the bound holds the terminating zero

    // A number close to the bound: formatted aside, then cut to what fits.
    LineBuilder& appendNear(int64_t value, int base) {
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
        return appendText({digits, static_cast<std::size_t>(end - digits)});
    }

    char text_[kLineBound];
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
    // Empties the store and keeps its memory.
    void clear() {
        bytes_.clear();
        ends_.clear();
    }

private:
    std::vector<char> bytes_;
    std::vector<std::size_t> ends_;
};

}  // namespace tarn
