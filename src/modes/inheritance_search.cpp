// InheritanceSearch: for every IV frame whose stats the parents can bring
// within bounds, every position whose picks give an inherited set that
// passes, and whose personality value passes the gender, ability and (with
// ivPidMode) rare tests, gives one line under header 4.
//
// Per seed the frames are reduced to bit masks first (inheritance_set_masks.hpp);
// a frame with more stats out of bounds than three picks can replace is
// dropped, and a seed with no frame left needs neither its table nor its
// positions. Otherwise every position is judged once for the seed: its
// picks from those of the position two on (inheritance_pick_runs.hpp), then
// the tests that do not depend on the frame. Per frame only the masks of the
// positions left are tested.
#include <vector>

#include "modes/inheritance_pick_runs.hpp"
#include "modes/inheritance_record.hpp"
#include "modes/inheritance_rules.hpp"
#include "modes/inheritance_set_masks.hpp"
#include "modes/modes.hpp"
#include "modes/position_range.hpp"
#include "modes/record_columns.hpp"
#include "seed/advance_table.hpp"
#include "seed/iv_frames.hpp"

namespace tarn {
namespace {

class InheritanceSearch final : public ModeFilter {
public:
    explicit InheritanceSearch(const SearchRequest& r)
        : rules_(r),
          masks_(r),
          frames_(ivFrameRange(r.ivFrameMin, r.ivFrameMax, r.ivOrderShifted)),
          positions_(positionRange(r)) {
        if (!frames_.empty()) passingFrames_.reserve(static_cast<std::size_t>(frames_.last - frames_.first + 1));
        if (!positions_.empty()) {
            picks_.resize(static_cast<std::size_t>(positions_.last - positions_.first + 1));
            candidates_.reserve(picks_.size());
        }
    }

    int lastMtOutput() const override { return frames_.lastOutput(); }

    void examine(const SeedView& s, HitOutput& out) override {
        // A natureRule outside -1 to 25 fails every position.
        if (positions_.empty() || !rules_.natureRuleKnown()) return;
        passingFrames_.clear();
        for (int d = frames_.first; d <= frames_.last; ++d) {
            const IvSet iv = ivSetAt(s.mt, d, frames_.shifted);
            const InheritedSetMasks::Frame f = masks_.frame(iv);
            if (masks_.frameCanPass(f)) passingFrames_.push_back({d, iv, f});
        }
        if (passingFrames_.empty()) return;
        judgePositions(s.table());
        for (const Frame& frame : passingFrames_) {
            bool prefixReady = false;
            for (const Candidate& c : candidates_) {
                if (!masks_.passes(frame.masks, c.masks)) continue;
                if (!prefixReady) {
                    formatFramePrefix(s, frame.d, frame.iv);
                    prefixReady = true;
                }
                line_ = prefix_;
                appendHitColumns(line_, c.position, c.hit);
                out.emit(line_);
            }
        }
    }

private:
    // Picks can run past any fill: a word not yet computed for this seed is
    // computed on first read, and the table grows when it must.
    struct ExtendingWords {
        AdvanceTable& table;
        uint32_t u(int64_t i) const {
            if (i >= table.filledEnd()) table.extendTo(i);
            return table.u(i);
        }
    };

    struct Frame {
        int d;
        IvSet iv;
        InheritedSetMasks::Frame masks;
    };

    // A position whose frame-independent tests pass and whose picked parent
    // values all lie within bounds.
    struct Candidate {
        int64_t position;
        InheritanceHit hit;
        InheritedSetMasks::Picks masks;
    };

    void judgePositions(AdvanceTable& table) {
        const ExtendingWords words{table};
        const int64_t first = positions_.first, last = positions_.last;
        drawPicksOverRange(words, first + rules_.firstPick(), last + rules_.firstPick(), picks_.data());
        candidates_.clear();
        for (int64_t p = first; p <= last; ++p) {
            if (!rules_.passesBeforePicks(words, p)) continue;
            const InheritancePicks& picks = picks_[static_cast<std::size_t>(p - first)];
            const std::optional<InheritanceHit> hit = rules_.personalityHit(picks, words.u(picks.next));
            if (!hit) continue;
            const InheritedSetMasks::Picks m = masks_.picks(picks);
            if (m.reachable) candidates_.push_back({p, *hit, m});
        }
    }

    // Columns 1 to 15 and the comma after them.
    void formatFramePrefix(const SeedView& s, int d, const IvSet& iv) {
        const SeedPoint& pt = s.point;
        startPointColumns(prefix_, pt, s.timer0).appendChar(',').appendDecimal(d);
        for (int i = 0; i < 6; ++i) prefix_.appendChar(',').appendDecimal(iv[i]);
        appendSeedColumn(prefix_.appendChar(','), s.seed).appendChar(',');
    }

    InheritanceRules rules_;
    InheritedSetMasks masks_;
    IvFrameRange frames_;
    PositionRange positions_;
    // Of the current seed, their storage reused.
    std::vector<Frame> passingFrames_;
    std::vector<InheritancePicks> picks_;
    std::vector<Candidate> candidates_;
    LineBuilder prefix_;
    LineBuilder line_;
};

}  // namespace

std::unique_ptr<ModeFilter> makeInheritanceSearch(const SearchRequest& request) {
    return std::make_unique<InheritanceSearch>(request);
}

}  // namespace tarn
