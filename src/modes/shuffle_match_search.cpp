// ShuffleMatchSearch: every matching position that ends a run of runLength + 1
// matching positions gives one line under header 3, naming the first and the
// last position of that run.
#include <vector>

#include "modes/record_columns.hpp"
#include "modes/match_run.hpp"
#include "modes/modes.hpp"
#include "modes/position_range.hpp"
#include "modes/shuffle_matches.hpp"
#include "seed/advance_table.hpp"

namespace tarn {
namespace {

class ShuffleMatchSearch final : public ModeFilter {
public:
    explicit ShuffleMatchSearch(const SearchRequest& r)
        : wanted_(r.wantedDraws),
          run_(r.runLength),
          range_(positionRange(r)),
          matches_(activeShuffleMatches()),
          flags_(range_.empty() ? 0 : static_cast<std::size_t>(range_.last - range_.first + 1)) {}

    void examine(const SeedView& s, HitOutput& out) override {
        if (range_.empty()) return;
        AdvanceTable& table = s.table();
        table.extendTo(int64_t{range_.last} + kDrawCount - 1);
        matches_(table.upperWords(), range_.first, range_.last, wanted_, flags_.data());
        run_.restart();
        for (int32_t p = range_.first; p <= range_.last; ++p) {
            if (!run_.next(flags_[static_cast<std::size_t>(p - range_.first)] != 0)) continue;
            const SeedPoint& pt = s.point;
            startPointColumns(line_, pt, s.timer0).appendChar(',').appendDecimal(int64_t{p} - run_.runLength());
            line_.appendChar(',').appendDecimal(p).appendChar(',');
            appendSeedColumn(line_, s.seed);
            out.emit(line_);
        }
    }

private:
    WantedNumbers wanted_;
    MatchRun run_;
    PositionRange range_;
    ShuffleMatchKernel matches_;
    std::vector<uint8_t> flags_;  // match flags of the range, reused for every seed
    LineBuilder line_;
};

}  // namespace

std::unique_ptr<ModeFilter> makeShuffleMatchSearch(const SearchRequest& request) {
    return std::make_unique<ShuffleMatchSearch>(request);
}

}  // namespace tarn
