// WindowSearch: every position whose four words fall into the requested
// percentage windows gives one line under header 1.
#include "modes/modes.hpp"
#include "modes/position_range.hpp"
#include "modes/window_rule.hpp"
#include "seed/advance_table.hpp"

namespace tarn {
namespace {

class WindowSearch final : public ModeFilter {
public:
    explicit WindowSearch(const SearchRequest& r) : rule_(r), range_(positionRange(r)) {}

    void examine(const SeedView& s, HitOutput& out) override {
        if (range_.empty()) return;
        AdvanceTable& table = s.table();
        table.extendTo(int64_t{range_.last} + WindowRule::kReach);
        for (int32_t p = range_.first; p <= range_.last; ++p) {
            if (!rule_.hitAt(table, p)) continue;
            const SeedPoint& pt = s.point;
            // The count printed is the number of words drawn before the
            // trigger word: one less than its position.
            line_.format("%d,%d,%d,%d,%d,%d,%x,%d,%08X%08X", pt.year, pt.month, pt.day, pt.hour, pt.minute,
                         pt.second, static_cast<unsigned>(s.timer0), p - 1, s.seedHigh(), s.seedLow());
            out.emit(line_);
        }
    }

private:
    WindowRule rule_;
    PositionRange range_;
    LineBuilder line_;
};

}  // namespace

std::unique_ptr<ModeFilter> makeWindowSearch(const SearchRequest& request) {
    return std::make_unique<WindowSearch>(request);
}

}  // namespace tarn
