// WindowSearch: every position whose four words fall into the requested
// percentage windows gives one line under header 1.
#include <vector>

#include "modes/modes.hpp"
#include "modes/position_range.hpp"
#include "modes/position_words.hpp"
#include "modes/record_columns.hpp"
#include "modes/window_hits.hpp"
#include "modes/window_rule.hpp"

namespace tarn {
namespace {

class WindowSearch final : public ModeFilter {
public:
    explicit WindowSearch(const SearchRequest& r)
        : bounds_(WindowRule(r).wordBounds()),
          range_(positionRange(r)),
          words_(range_, WindowRule::kReach, kSignFlip),
          hitsOf_(activeWindowHits()),
          hits_(range_.empty() ? 0 : static_cast<std::size_t>(range_.last - range_.first + 1)) {}

    void examine(const SeedView& s, HitOutput& out) override {
        if (range_.empty()) return;
        // Only the words the rule reads, made from the seed: the seed's
        // table is never filled for this mode.
        words_.make(s.seed);
        const std::size_t count = hitsOf_(words_.data(), range_.first, range_.last, bounds_, hits_.data());
        for (std::size_t i = 0; i < count; ++i) {
            const int32_t p = hits_[i];
            // The count printed is the number of words drawn before the
            // trigger word: one less than its position.
            startPointColumns(line_, s.point, s.timer0).appendChar(',').appendDecimal(int64_t{p} - 1).appendChar(',');
            appendSeedColumn(line_, s.seed);
            out.emit(line_);
        }
    }

private:
    WindowWordBounds bounds_;
    PositionRange range_;
    PositionWords words_;
    WindowHitKernel hitsOf_;
    std::vector<int32_t> hits_;  // the hit positions of a seed, reused for every seed
    LineBuilder line_;
};

}  // namespace

std::unique_ptr<ModeFilter> makeWindowSearch(const SearchRequest& request) {
    return std::make_unique<WindowSearch>(request);
}

}  // namespace tarn
