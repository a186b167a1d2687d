// PatternSearch: every position at which the chosen five-word pattern holds
// gives one line under header 1.
#include <vector>

#include "modes/modes.hpp"
#include "modes/pattern_matches.hpp"
#include "modes/pattern_rule.hpp"
#include "modes/position_range.hpp"
#include "modes/position_words.hpp"
#include "modes/record_columns.hpp"

namespace tarn {
namespace {

class PatternSearch final : public ModeFilter {
public:
    explicit PatternSearch(const SearchRequest& r)
        : bounds_(PatternRule(r).wordBounds()),
          range_(positionRange(r)),
          words_(range_, PatternRule::kReach, kSignFlip),
          matchesOf_(activePatternMatches()),
          matches_(range_.empty() ? 0 : static_cast<std::size_t>(range_.last - range_.first + 1)) {}

    void examine(const SeedView& s, HitOutput& out) override {
        if (range_.empty()) return;
        // Only the words the pattern reads, made from the seed: the seed's
        // table is never filled for this mode.
        words_.make(s.seed);
        const std::size_t count = matchesOf_(words_.data(), range_.first, range_.last, bounds_, matches_.data());
        for (std::size_t i = 0; i < count; ++i) {
            // Unlike the window search, the position itself is printed.
            startPointColumns(line_, s.point, s.timer0).appendChar(',').appendDecimal(matches_[i]).appendChar(',');
            appendSeedColumn(line_, s.seed);
            out.emit(line_);
        }
    }

private:
    PatternWordBounds bounds_;
    PositionRange range_;
    PositionWords words_;
    PatternMatchKernel matchesOf_;
    std::vector<int32_t> matches_;  // the matching positions of a seed, reused for every seed
    LineBuilder line_;
};

}  // namespace

std::unique_ptr<ModeFilter> makePatternSearch(const SearchRequest& request) {
    return std::make_unique<PatternSearch>(request);
}

}  // namespace tarn
