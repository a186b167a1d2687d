// WindowSearch: every position whose four words fall into the requested
// percentage windows gives one line under header 1.
#include <vector>

#include "modes/record_columns.hpp"
#include "modes/modes.hpp"
#include "modes/position_range.hpp"
#include "modes/window_rule.hpp"
#include "modes/word_scan.hpp"
#include "seed/advance_table.hpp"

namespace tarn {
namespace {

class WindowSearch final : public ModeFilter {
public:
    explicit WindowSearch(const SearchRequest& r)
        : rule_(r),
          range_(positionRange(r)),
          scan_(activeWordScan()),
          triggers_(range_.empty() ? 0 : static_cast<std::size_t>(range_.last - range_.first + 1)) {}

    void examine(const SeedView& s, HitOutput& out) override {
        if (range_.empty()) return;
        AdvanceTable& table = s.table();
        table.extendTo(int64_t{range_.last} + WindowRule::kReach);
        // One position in twenty passes the trigger: find those first.
        const std::size_t count =
            scan_(table.upperWords(), range_.first, range_.last, WindowRule::kTriggerLimit, triggers_.data());
        for (std::size_t i = 0; i < count; ++i) {
            const int32_t p = triggers_[i];
            if (!rule_.hitAt(table, p)) continue;
            const SeedPoint& pt = s.point;
            // The count printed is the number of words drawn before the
            // trigger word: one less than its position.
            startPointColumns(line_, pt, s.timer0).appendChar(',').appendDecimal(int64_t{p} - 1).appendChar(',');
            appendSeedColumn(line_, s.seed);
            out.emit(line_);
        }
    }

private:
    WindowRule rule_;
    PositionRange range_;
    WordScanKernel scan_;
    std::vector<int32_t> triggers_;  // positions passing the trigger, reused for every seed
    LineBuilder line_;
};

}  // namespace

std::unique_ptr<ModeFilter> makeWindowSearch(const SearchRequest& request) {
    return std::make_unique<WindowSearch>(request);
}

}  // namespace tarn
