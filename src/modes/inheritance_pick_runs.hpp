// The inheritance picks of every position of a range at once. The picks of
// the position whose first stat word is j follow from those of j + 2, which
// draw from the same pairs after the first: with (a, b, c) the picks from
// j + 2 and s the stat of the pair at j, the picks from j are s and then
//   b, c   when s is a's stat,
//   a, c   when s is b's stat,
//   a, b   otherwise (c's stat or a new one),
// since the first two stats after j + 2 other than s are those. So the two
// highest starts of the range are drawn as drawPicks does (reading as far as
// they need, which extends the table), and every lower start takes one
// pair, a compare and a choice, instead of redrawing from its own pairs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modes/inheritance_rules.hpp"

namespace tarn {

// Three picks and the position after them in one word, as the range draw
// stores them: pick k in bits 4k to 4k + 3 (stat in the low three, parent in
// the fourth), `next` from bit 16 on.
using PackedPicks = uint64_t;

constexpr unsigned packedPick(PackedPicks p, int k) { return static_cast<unsigned>(p >> (4 * k)) & 0xF; }

inline InheritancePicks unpackPicks(PackedPicks p) {
    InheritancePicks picks{};
    for (int k = 0; k < 3; ++k) picks.picks[static_cast<std::size_t>(k)] = {static_cast<int>(packedPick(p, k) & 7), static_cast<int>(packedPick(p, k) >> 3)};
    picks.next = static_cast<int64_t>(p >> 16);
    return picks;
}

// The picks of every start j from `first` to `last` (first <= last) into
// out[j - first], equal to drawPicks(words, j) once unpacked. Reads U(j)
// and U(j + 1) for every start, and what the two highest starts draw.
template <typename Words>
void drawPicksOverRange(const Words& words, int64_t first, int64_t last, PackedPicks* out) {
    // A pick with the position of its stat word: the pick's four bits as
    // packed, the position from bit 16 on.
    const auto pick = [](uint32_t stat, uint32_t parent, int64_t at) {
        return static_cast<uint64_t>(stat | parent << 3) | static_cast<uint64_t>(at) << 16;
    };
    const auto store = [&](int64_t j, uint64_t p0, uint64_t p1, uint64_t p2) {
        out[j - first] = (p0 & 0xF) | (p1 & 0xF) << 4 | (p2 & 0xF) << 8 | ((p2 >> 16) + 2) << 16;
    };
    // The two highest starts, drawn pair by pair.
    struct Chain {
        uint64_t p0 = 0, p1 = 0, p2 = 0;
    };
    const auto draw = [&](int64_t j) {
        uint64_t c[3] = {};
        int held = 0;
        for (int64_t k = j; held < 3; k += 2) {
            const uint32_t parent = words.u(k + 1) >> 31;
            const uint32_t stat = scaleWord(words.u(k), 6);
            bool taken = false;
            for (int h = 0; h < held; ++h) taken = taken || (c[h] & 7) == stat;
            if (!taken) c[held++] = pick(stat, parent, k);
        }
        store(j, c[0], c[1], c[2]);
        return Chain{c[0], c[1], c[2]};
    };
    // Each lower start from the start two above it, the two chains of starts
    // (even and odd) stepped side by side in registers.
    const auto step = [&](Chain& c, int64_t j) {
        const uint32_t stat = scaleWord(words.u(j), 6);
        const bool first0 = stat == (c.p0 & 7);
        const bool either = first0 || stat == (c.p1 & 7);
        const uint64_t p0 = pick(stat, words.u(j + 1) >> 31, j);
        const uint64_t p1 = first0 ? c.p1 : c.p0;
        const uint64_t p2 = either ? c.p2 : c.p1;
        c = {p0, p1, p2};
        store(j, p0, p1, p2);
    };
    Chain upper = draw(last);  // the chain of `last`'s parity
    if (last - 1 < first) return;
    Chain lower = draw(last - 1);
    int64_t j = last - 2;
    for (; j - 1 >= first; j -= 2) {
        step(upper, j);
        step(lower, j - 1);
    }
    if (j >= first) step(upper, j);
}

}  // namespace tarn
