// The words of the seed message that stay the same for a whole search, as
// the request decoder fills them in; the message is built from these alone.
#pragma once

#include <array>
#include <cstdint>

namespace tarn {

// Message words 0 to 4 before byte reversal.
using MessagePrefix = std::array<uint32_t, 5>;

// The five leading words that `kind` selects: two built-in sets (0 and 1),
// words derived from two built-in bases (3 and 4) or from `base` (5 and
// above), and `words` as passed for 2 and every negative kind.
constexpr MessagePrefix messagePrefix(int32_t kind, int32_t base, const std::array<int32_t, 5>& words) {
    const auto derived = [](uint32_t b) { return MessagePrefix{b, b + 0xFC, b + 0xFC, b + 0x148, b + 0x148}; };
    if (kind == 0) return {0x0209A8DC, 0x02039AC9, 0x021FF9B0, 0x021FFA04, 0x021FFA04};
    if (kind == 1) return {0x0209A8FC, 0x02039AF5, 0x021FF9D0, 0x021FFA24, 0x021FFA24};
    if (kind == 3) return derived(0x02215F10);
    if (kind == 4) return derived(0x02215F30);
    if (kind >= 5) return derived(static_cast<uint32_t>(base));
    MessagePrefix p{};
    for (int i = 0; i < 5; ++i) p[i] = static_cast<uint32_t>(words[i]);
    return p;
}

struct MessageFields {
    MessagePrefix prefix = messagePrefix(0, 0, {});  // the first built-in set unless decoded otherwise
    uint16_t word5High = 0;  // upper half of word 5; the Timer0 value is its lower half
    uint32_t word6 = 0;      // words 6 and 7, taken without byte reordering
    uint32_t word7 = 0;
    bool noPmBit = false;  // true: the hour byte never carries the afternoon flag
};

}  // namespace tarn
