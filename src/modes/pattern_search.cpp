// PatternSearch: every position at which the chosen five-word pattern holds
// gives one line under header 1.
#include "modes/record_columns.hpp"
#include "modes/modes.hpp"
#include "modes/pattern_rule.hpp"
#include "modes/position_range.hpp"
#include "seed/advance_table.hpp"

namespace tarn {
namespace {

class PatternSearch final : public ModeFilter {
public:
    explicit PatternSearch(const SearchRequest& r) : rule_(r), range_(positionRange(r)) {}

    void examine(const SeedView& s, HitOutput& out) override {
        if (range_.empty()) return;
        AdvanceTable& table = s.table();
        table.extendTo(int64_t{range_.last} + PatternRule::kReach);
        for (int32_t p = range_.first; p <= range_.last; ++p) {
            if (!rule_.hitAt(table, p)) continue;
            const SeedPoint& pt = s.point;
            // Unlike the window search, the position itself is printed.
            startPointColumns(line_, pt, s.timer0).appendChar(',').appendDecimal(p).appendChar(',');
            appendSeedColumn(line_, s.seed);
            out.emit(line_);
        }
    }

private:
    PatternRule rule_;
    PositionRange range_;
    LineBuilder line_;
};

}  // namespace

std::unique_ptr<ModeFilter> makePatternSearch(const SearchRequest& request) {
    return std::make_unique<PatternSearch>(request);
}

}  // namespace tarn
