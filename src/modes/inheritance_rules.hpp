// The per-position rules of InheritanceSearch: the nature rule, the word
// layout, the ability threshold, the inheritance picks, the inherited set and
// the gender, ability and rare tests. They read word i as `words.u(i)`, from
// a seed's table (extended on demand) or from words chosen by a test.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "modes/iv_filter.hpp"
#include "search/request.hpp"
#include "seed/iv.hpp"
#include "seed/lcg.hpp"

namespace tarn {

// Where the words of position p lie, as offsets from p.
struct InheritanceLayout {
    int natureWord;   // the word the nature rule tests, -1 for none
    int abilityWord;  // the word of the ability threshold, -1 for none
    int firstPick;    // the first stat word
};

// natureRule 0 (the top-bit rule) takes one word more than the others; the
// second variant has an ability word where the first skips two words.
constexpr InheritanceLayout inheritanceLayout(int32_t natureRule, int32_t variant) {
    const int topBit = natureRule == 0 ? 1 : 0;
    InheritanceLayout layout{};
    layout.natureWord = topBit == 1 ? 1 : (natureRule == -1 ? -1 : 0);
    layout.abilityWord = variant != 0 ? 1 + topBit : -1;
    layout.firstPick = (variant != 0 ? 2 : 3) + topBit;
    return layout;
}

// Whether a natureRule can pass at all: -1, 0 and 1 to 25 are rules.
constexpr bool natureRuleKnown(int32_t natureRule) { return natureRule >= -1 && natureRule <= 25; }

// The nature rule on the word of the layout's natureWord.
constexpr bool natureRulePasses(int32_t natureRule, uint32_t word) {
    if (natureRule == -1) return true;
    if (natureRule == 0) return (word >> 31) != 0;
    if (natureRule >= 1 && natureRule <= 25) return natureIndex(word) == natureRule - 1;
    return false;
}

// The ability word scaled to 0..4 must be at least 2: w >= 0x66666667.
constexpr bool abilityThresholdPasses(uint32_t word) { return scaleWord(word, 5) >= 2; }

// The personality value of the word after the picks, its gender byte and
// its ability slot (1 or 2).
constexpr uint32_t inheritancePersonality(uint32_t word) { return word == 0 ? 0 : word - 1; }
constexpr int genderByte(uint32_t v) { return static_cast<int>(v & 0xFF); }
constexpr int abilitySlotOf(uint32_t v) { return static_cast<int>((v >> 16) & 1) + 1; }

// genderClass 1 to 4 ask for a gender byte of at least 31, 64, 127, 191;
// 5 to 8 for one below 191, 127, 64, 31; every other class passes.
constexpr bool genderClassPasses(int32_t genderClass, int b) {
    constexpr int kThreshold[4] = {31, 64, 127, 191};
    if (genderClass >= 1 && genderClass <= 4) return b >= kThreshold[genderClass - 1];
    if (genderClass >= 5 && genderClass <= 8) return b < kThreshold[8 - genderClass];
    return true;
}

struct InheritancePick {
    int stat;    // 0 to 5
    int parent;  // 0 first parent, 1 second
};

struct InheritancePicks {
    std::array<InheritancePick, 3> picks;
    int64_t next;  // the position just after the last parent word
};

// Draws stat and parent word pairs from j on until three different stats
// are held; a pair whose stat is already held is discarded. The parent word
// is read first, so that words that extend the table extend it through both
// words of the pair at once.
template <typename Words>
InheritancePicks drawPicks(const Words& words, int64_t j) {
    InheritancePicks result{};
    int held = 0;
    while (held < 3) {
        const uint32_t parentWord = words.u(j + 1);
        const int stat = static_cast<int>(scaleWord(words.u(j), 6));
        bool taken = false;
        for (int k = 0; k < held; ++k) taken = taken || result.picks[k].stat == stat;
        if (!taken) result.picks[held++] = {stat, static_cast<int>(parentWord >> 31)};
        j += 2;
    }
    result.next = j;
    return result;
}

// The frame's values with each picked stat replaced by the picked parent's.
constexpr IvSet inheritedSet(const IvSet& frame, const InheritancePicks& picks, const std::array<int32_t, 12>& parents) {
    IvSet iv = frame;
    for (const InheritancePick& pick : picks.picks) iv[pick.stat] = parents[6 * pick.parent + pick.stat];
    return iv;
}

struct InheritanceHit {
    InheritancePicks picks;
    int gender;   // 0 to 255
    int ability;  // 1 or 2
};

class InheritanceRules {
public:
    explicit InheritanceRules(const SearchRequest& r)
        : filter_(r),
          parents_(r.parentIvs),
          layout_(inheritanceLayout(r.natureRule, r.inheritanceVariant)),
          natureRule_(r.natureRule),
          abilityThreshold_(r.inheritanceVariant != 0 && r.abilitySlot == 3),
          abilitySlot_(r.abilitySlot),
          genderClass_(r.genderClass),
          rareTest_(r.ivPidMode),
          idA_(r.idA),
          idB_(r.idB) {}

    bool natureRuleKnown() const { return tarn::natureRuleKnown(natureRule_); }

    // Whether some choice of picks could bring every stat within bounds: for
    // each stat the frame's value or one of the parents' must lie within.
    bool parentsCanReach(const IvSet& frame) const {
        const IvBounds& b = filter_.bounds();
        for (int s = 0; s < 6; ++s)
            if (!ivInBounds(b, s, frame[s]) && !ivInBounds(b, s, parents_[s]) && !ivInBounds(b, s, parents_[6 + s]))
                return false;
        return true;
    }

    // The tests of position p that do not depend on the frame: the nature
    // rule, the ability threshold, the picks and the personality tests. The
    // search applies them once per seed, not once per frame.
    template <typename Words>
    std::optional<InheritanceHit> judgePosition(const Words& words, int64_t p) const {
        if (!passesBeforePicks(words, p)) return std::nullopt;
        const InheritancePicks picks = drawPicks(words, p + layout_.firstPick);
        return personalityHit(picks, words.u(picks.next));
    }

    // The first stat word of position p is U(p + firstPick()).
    int firstPick() const { return layout_.firstPick; }

    // The nature rule and the ability threshold of position p.
    template <typename Words>
    bool passesBeforePicks(const Words& words, int64_t p) const {
        if (layout_.natureWord >= 0 && !natureRulePasses(natureRule_, words.u(p + layout_.natureWord))) return false;
        return !abilityThreshold_ || abilityThresholdPasses(words.u(p + layout_.abilityWord));
    }

    // The gender, ability and rare tests of the personality word after the
    // picks, and the hit when they pass.
    std::optional<InheritanceHit> personalityHit(const InheritancePicks& picks, uint32_t word) const {
        if (!personalityPasses(word)) return std::nullopt;
        const uint32_t v = inheritancePersonality(word);
        return InheritanceHit{picks, genderByte(v), abilitySlotOf(v)};
    }
    bool personalityPasses(uint32_t word) const {
        const uint32_t v = inheritancePersonality(word);
        const int ability = abilitySlotOf(v);
        if (!genderClassPasses(genderClass_, genderByte(v))) return false;
        if ((abilitySlot_ == 1 || abilitySlot_ == 2) && ability != abilitySlot_) return false;
        return !rareTest_ || rareTest(idA_, idB_, v);
    }

    // The tests of the inherited set of a frame under a position's picks.
    bool inheritedSetPasses(const IvSet& frame, const InheritancePicks& picks) const {
        return filter_.judge(inheritedSet(frame, picks, parents_)).passes;
    }

    // The hit at position p of a frame, if any.
    template <typename Words>
    std::optional<InheritanceHit> judge(const Words& words, int64_t p, const IvSet& frame) const {
        std::optional<InheritanceHit> hit = judgePosition(words, p);
        if (hit && !inheritedSetPasses(frame, hit->picks)) return std::nullopt;
        return hit;
    }

private:
    IvFilter filter_;
    std::array<int32_t, 12> parents_;
    InheritanceLayout layout_;
    int32_t natureRule_;
    bool abilityThreshold_;
    int32_t abilitySlot_;
    int32_t genderClass_;
    bool rareTest_;
    int32_t idA_, idB_;
};

}  // namespace tarn
