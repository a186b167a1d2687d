/*
 * Keeps lines back to back in one buffer, split by their end offsets, and formats held keys as
 * text.
 */
#include "search/line_store.hpp"

namespace tarn {

void appendKeySuffix(LineBuilder& line, uint32_t key) {
    static constexpr std::string_view kKeyNames[10] = {
        "A", "B", "Se", "St", "\x81\xA8", "\x81\xA9", "\x81\xAA", "\x81\xAB", "R", "L",  // arrows: → ← ↑ ↓
    };
    line.appendText(",");
    // Key 1022 appends "A"; 1023 leaves the comma alone.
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

// The view points into bytes_, so a later push may invalidate it.
std::string_view LineStore::line(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return {bytes_.data() + begin, ends_[i] - begin};
}

}  // namespace tarn
