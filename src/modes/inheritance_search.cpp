// InheritanceSearch: for every IV frame whose stats the parents can bring
// within bounds, every position whose picks give an inherited set that
// passes, and whose personality value passes the gender, ability and (with
// ivPidMode) rare tests, gives one line under header 4.
#include <vector>

#include "modes/record_columns.hpp"
#include "modes/inheritance_record.hpp"
#include "modes/inheritance_rules.hpp"
#include "modes/modes.hpp"
#include "modes/position_range.hpp"
#include "seed/advance_table.hpp"
#include "seed/iv_frames.hpp"

namespace tarn {
namespace {

class InheritanceSearch final : public ModeFilter {
public:
    explicit InheritanceSearch(const SearchRequest& r)
        : rules_(r),
          frames_(ivFrameRange(r.ivFrameMin, r.ivFrameMax, r.ivOrderShifted)),
          positions_(positionRange(r)) {}

    int lastMtOutput() const override { return frames_.lastOutput(); }

    void examine(const SeedView& s, HitOutput& out) override {
        // A natureRule outside -1 to 25 fails every position.
        if (positions_.empty() || !rules_.natureRuleKnown()) return;
        bool positionsJudged = false;
        for (int d = frames_.first; d <= frames_.last; ++d) {
            const IvSet frame = ivSetAt(s.mt, d, frames_.shifted);
            if (!rules_.parentsCanReach(frame)) continue;
            // Only the inherited set depends on the frame: the rest of every
            // position is judged once per seed, when a frame first needs it.
            if (!positionsJudged) {
                judgePositions(s.table());
                positionsJudged = true;
            }
            bool prefixReady = false;
            for (const Candidate& c : candidates_) {
                if (!rules_.inheritedSetPasses(frame, c.hit.picks)) continue;
                if (!prefixReady) {
                    formatFramePrefix(s, d, frame);
                    prefixReady = true;
                }
                line_ = prefix_;
                appendHitColumns(line_, c.position, c.hit);
                out.emit(line_);
            }
        }
    }

private:
    // A position whose frame-independent tests pass.
    struct Candidate {
        int64_t position;
        InheritanceHit hit;
    };

    void judgePositions(AdvanceTable& table) {
        // Picks can run past any fill: a word not yet computed for this seed
        // is computed on first read, and the table grows when it must.
        const auto u = [&table](int64_t i) {
            if (i >= table.filledEnd()) table.extendTo(i);
            return table.u(i);
        };
        candidates_.clear();
        for (int64_t p = positions_.first; p <= positions_.last; ++p)
            if (const std::optional<InheritanceHit> hit = rules_.judgePosition(u, p)) candidates_.push_back({p, *hit});
    }

    // Columns 1 to 15 and the comma after them.
    void formatFramePrefix(const SeedView& s, int d, const IvSet& iv) {
        const SeedPoint& pt = s.point;
        startPointColumns(prefix_, pt, s.timer0).appendChar(',').appendDecimal(d);
        for (int i = 0; i < 6; ++i) prefix_.appendChar(',').appendDecimal(iv[i]);
        appendSeedColumn(prefix_.appendChar(','), s.seed).appendChar(',');
    }

    InheritanceRules rules_;
    IvFrameRange frames_;
    PositionRange positions_;
    std::vector<Candidate> candidates_;  // of the current seed, storage reused
    LineBuilder prefix_;
    LineBuilder line_;
};

}  // namespace

std::unique_ptr<ModeFilter> makeInheritanceSearch(const SearchRequest& request) {
    return std::make_unique<InheritanceSearch>(request);
}

}  // namespace tarn
