// The two fixed five-word patterns of the pattern search.
#pragma once

#include <cstdint>

#include "modes/window_rule.hpp"
#include "search/request.hpp"
#include "seed/lcg.hpp"

namespace tarn {

// The sixteenth-percent steps 0..320, 641..800 and 961..1280 of 1600.
constexpr bool inAcceptedSixteenths(uint32_t word) {
    const uint32_t q = scaleWord(word, 1600);
    // Unsigned differences test each stretch with one compare, without
    // branches: most positions fail somewhere, unpredictably.
    return (q <= 320) | (q - 641 <= 800 - 641) | (q - 961 <= 1280 - 961);
}

class PatternRule {
public:
    // The rule reads the words p to p + kReach.
    static constexpr int kReach = 11;

    // Pattern 1 tests the words p, p+1, p+3, p+7 and p+10 and wants the last
    // two at 80 to 84 percent; pattern 2 tests every word one position later
    // and wants the last two at exactly 55 percent.
    explicit PatternRule(const SearchRequest& r)
        : base_(r.firstPattern ? 0 : 1), lateLow_(r.firstPattern ? 80 : 55), lateHigh_(r.firstPattern ? 84 : 55) {}

    // Words is anything with u(i), the upper word at position i.
    template <class Words>
    bool hitAt(const Words& words, int64_t p) const {
        const int64_t b = p + base_;
        return (percentOf(words.u(b)) < 40) & inAcceptedSixteenths(words.u(b + 1)) &
               inAcceptedSixteenths(words.u(b + 3)) & inLateBand(words.u(b + 7)) & inLateBand(words.u(b + 10));
    }

private:
    bool inLateBand(uint32_t word) const {
        return percentOf(word) - lateLow_ <= lateHigh_ - lateLow_;
    }

    int32_t base_;
    uint32_t lateLow_;
    uint32_t lateHigh_;
};

}  // namespace tarn
