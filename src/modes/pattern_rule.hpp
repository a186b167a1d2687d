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

// The accepted sixteenths as word ranges: x <= kSixteenthsFirstMax, or
// x - low <= span (unsigned) for one of the two later stretches.
struct WordStretch {
    uint32_t low;
    uint32_t span;
};
inline constexpr uint32_t kSixteenthsFirstMax = lastWordScaledTo(320, 1600);
inline constexpr WordStretch kSixteenthsSecond{static_cast<uint32_t>(firstWordScaledTo(641, 1600)),
                                               lastWordScaledTo(800, 1600) - static_cast<uint32_t>(firstWordScaledTo(641, 1600))};
inline constexpr WordStretch kSixteenthsThird{static_cast<uint32_t>(firstWordScaledTo(961, 1600)),
                                              lastWordScaledTo(1280, 1600) - static_cast<uint32_t>(firstWordScaledTo(961, 1600))};
static_assert(kSixteenthsFirstMax == 861677813 && kSixteenthsSecond.low == 1720671273 &&
              kSixteenthsSecond.low + kSixteenthsSecond.span == 2150168002 && kSixteenthsThird.low == 2579664733 &&
              kSixteenthsThird.low + kSixteenthsThird.span == 3438658191);

// A pattern as word ranges, for kernels that test raw words: the words
// b = p + base, b+1, b+3, b+7 and b+10, the first at most firstMax, the next
// two in the accepted sixteenths, the last two in the late stretch.
struct PatternWordBounds {
    int32_t base;
    uint32_t firstMax;
    WordStretch late;
};

class PatternRule {
public:
    // The rule reads the words p to p + kReach.
    static constexpr int kReach = 11;

    // Pattern 1 tests the words p, p+1, p+3, p+7 and p+10 and wants the last
    // two at 80 to 84 percent; pattern 2 tests every word one position later
    // and wants the last two at exactly 55 percent.
    explicit PatternRule(const SearchRequest& r)
        : base_(r.firstPattern ? 0 : 1), lateLow_(r.firstPattern ? 80 : 55), lateHigh_(r.firstPattern ? 84 : 55) {}

    PatternWordBounds wordBounds() const {
        const auto lateLow = static_cast<uint32_t>(firstWordScaledTo(lateLow_, 100));
        return {base_, lastWordScaledTo(39, 100), {lateLow, lastWordScaledTo(lateHigh_, 100) - lateLow}};
    }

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
