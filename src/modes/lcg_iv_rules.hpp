// The per-position tests of LcgIvNatureSearch: six individual values cut
// from consecutive words, a nature from a word further on and an optional
// rare personality value. They read word i as `words.u(i)`, from a seed's
// table or from words chosen by a test.
#pragma once

#include <cstdint>
#include <optional>

#include "modes/iv_filter.hpp"
#include "search/request.hpp"
#include "seed/iv.hpp"
#include "seed/lcg.hpp"

namespace tarn {

// The personality value of lcgPidKind 1 (U(p+8) with its low byte replaced
// by U(p+9) scaled to 0..125) or 2 (U(p+8) unchanged).
constexpr uint32_t lcgPersonalityValue(int32_t kind, uint32_t word8, uint32_t word9) {
    if (kind == 1) return (word8 & 0xFFFFFF00u) | scaleWord(word9, 126);
    return word8;
}

// H, A, B, C, D, S: the top five bits of U(p) to U(p+5).
template <typename Words>
IvSet lcgIvSetAt(const Words& words, int64_t p) {
    IvSet iv;
    for (int i = 0; i < 6; ++i) iv[i] = static_cast<int32_t>(words.u(p + i) >> 27);
    return iv;
}

struct LcgIvHit {
    IvSet iv;
    int nature;  // 0 to 24
    int type;    // hidden-power type 0 to 15
    int power;   // hidden-power power 30 to 70
};

class LcgIvRules {
public:
    explicit LcgIvRules(const SearchRequest& r)
        : filter_(r), natureWanted_(r.natureWanted), pidKind_(r.lcgPidKind), idA_(r.lcgIdA), idB_(r.lcgIdB) {}

    // A kind above 2 names no rule for the personality value, so the rare
    // test it asks for cannot be decided: such a request lists no position
    // (rather than listing positions whose rarity was never checked).
    bool listsAnything() const { return pidKind_ <= 2; }
    bool readsPersonality() const { return pidKind_ == 1 || pidKind_ == 2; }

    // The hit at position p, whose nature word is natureWord, if any.
    template <typename Words>
    std::optional<LcgIvHit> judge(const Words& words, int64_t p, uint32_t natureWord) const {
        if (!listsAnything()) return std::nullopt;
        const int nature = natureIndex(natureWord);
        if (natureWanted_ >= 1 && nature != natureWanted_ - 1) return std::nullopt;
        const IvSet iv = lcgIvSetAt(words, p);
        const IvVerdict verdict = filter_.judge(iv);
        if (!verdict.passes) return std::nullopt;
        if (readsPersonality() && !rareTest(idA_, idB_, lcgPersonalityValue(pidKind_, words.u(p + 8), words.u(p + 9))))
            return std::nullopt;
        return LcgIvHit{iv, nature, verdict.type, verdict.power};
    }

private:
    IvFilter filter_;
    int32_t natureWanted_;
    int32_t pidKind_;
    int32_t idA_, idB_;
};

}  // namespace tarn
