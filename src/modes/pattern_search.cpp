// PatternSearch: every position at which the chosen five-word pattern holds
// gives one line under header 1.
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
            line_.format("%d,%d,%d,%d,%d,%d,%x,%d,%08X%08X", pt.year, pt.month, pt.day, pt.hour, pt.minute,
                         pt.second, static_cast<unsigned>(s.timer0), p, s.seedHigh(), s.seedLow());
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
