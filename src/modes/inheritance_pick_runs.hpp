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

#include <cstdint>

#include "modes/inheritance_rules.hpp"

namespace tarn {

// The picks of every start j from `first` to `last` (first <= last) into
// out[j - first], equal to drawPicks(words, j). Reads U(j) and U(j + 1) for
// every start, and what the two highest starts draw.
template <typename Words>
void drawPicksOverRange(const Words& words, int64_t first, int64_t last, InheritancePicks* out) {
    // Where each pick's stat word lies: the last one gives `next`.
    struct Drawn {
        InheritancePick pick[3];
        int64_t at[3];
    };
    const auto drawn = [&words](int64_t j) {
        Drawn d{};
        int held = 0;
        for (; held < 3; j += 2) {
            const int parent = static_cast<int>(words.u(j + 1) >> 31);
            const int stat = static_cast<int>(scaleWord(words.u(j), 6));
            bool taken = false;
            for (int k = 0; k < held; ++k) taken = taken || d.pick[k].stat == stat;
            if (taken) continue;
            d.pick[held] = {stat, parent};
            d.at[held++] = j;
        }
        return d;
    };
    const auto store = [&](int64_t j, const Drawn& d) {
        InheritancePicks& p = out[j - first];
        p.picks = {d.pick[0], d.pick[1], d.pick[2]};
        p.next = d.at[2] + 2;
    };
    // The two chains of starts, even and odd, each from its highest start down.
    Drawn above[2];
    for (int64_t j = last; j >= first && j >= last - 1; --j) {
        above[j & 1] = drawn(j);
        store(j, above[j & 1]);
    }
    for (int64_t j = last - 2; j >= first; --j) {
        const Drawn& a = above[j & 1];
        const int stat = static_cast<int>(scaleWord(words.u(j), 6));
        const InheritancePick head{stat, static_cast<int>(words.u(j + 1) >> 31)};
        // Which of the two picks after j + 2's first keeps its place.
        const int keep = stat == a.pick[0].stat ? 1 : 0;
        const int second = stat == a.pick[0].stat || stat == a.pick[1].stat ? 2 : 1;
        Drawn d;
        d.pick[0] = head;
        d.at[0] = j;
        d.pick[1] = a.pick[keep];
        d.at[1] = a.at[keep];
        d.pick[2] = a.pick[second];
        d.at[2] = a.at[second];
        above[j & 1] = d;
        store(j, d);
    }
}

}  // namespace tarn
