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
#include <algorithm>
#include <vector>

#include "modes/inheritance_pick_runs.hpp"
#include "modes/inheritance_record.hpp"
#include "modes/inheritance_rules.hpp"
#include "modes/inheritance_set_masks.hpp"
#include "modes/inheritance_set_scan.hpp"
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
        if (!frames_.empty()) {
            passingFrames_.reserve(static_cast<std::size_t>(frames_.last - frames_.first + 1));
            fiveBits_.resize(static_cast<std::size_t>(frames_.lastOutput() - frames_.first + 1));
        }
        if (!positions_.empty()) {
            const auto count = static_cast<std::size_t>(positions_.last - positions_.first + 1);
            picks_.resize(count);
            candidates_.resize(count);
            candidateMasks_.resize(count);
            passing_.resize(count);
        }
    }

    int lastMtOutput() const override { return frames_.lastOutput(); }
    bool readsTable() const override { return true; }

    void examine(const SeedView& s, HitOutput& out) override {
        // A natureRule outside -1 to 25 fails every position.
        if (positions_.empty() || frames_.empty() || !rules_.natureRuleKnown()) return;
        // Each output's five-bit value once; each frame's masks from them.
        for (int k = frames_.first; k <= frames_.lastOutput(); ++k)
            fiveBits_[static_cast<std::size_t>(k - frames_.first)] = s.mt.fiveBits(k);
        passingFrames_.clear();
        for (int d = frames_.first; d <= frames_.last; ++d) {
            const uint32_t* v = fiveBits_.data() + (d - frames_.first) + (frames_.shifted ? 1 : 0);
            // H, A, B, C, D, S: outputs d to d + 5, or d + 1, 2, 3, 6, 4, 5 when shifted.
            const InheritedSetMasks::Frame f = frames_.shifted ? masks_.frameOfFiveBits(v[0], v[1], v[2], v[5], v[3], v[4])
                                                               : masks_.frameOfFiveBits(v[0], v[1], v[2], v[3], v[4], v[5]);
            if (masks_.frameCanPass(f)) passingFrames_.push_back({d, f});
        }
        if (passingFrames_.empty()) return;
        judgePositions(s.table());
        for (const Frame& frame : passingFrames_) {
            const std::size_t n = scan_(masks_, frame.masks, candidateMasks_.data(), candidateCount_, passing_.data());
            if (n == 0) continue;
            formatFramePrefix(s, frame.d, ivSetAt(s.mt, frame.d, frames_.shifted));
            for (std::size_t k = 0; k < n; ++k) {
                const Candidate& c = candidates_[static_cast<std::size_t>(passing_[k])];
                line_ = prefix_;
                appendHitColumns(line_, c.position, *rules_.personalityHit(unpackPicks(c.picks), c.personalityWord));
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
        InheritedSetMasks::Frame masks;
    };

    // A position whose frame-independent tests pass and whose picked parent
    // values all lie within bounds; its masks are kept apart, for the scan.
    struct Candidate {
        int64_t position;
        PackedPicks picks;
        uint32_t personalityWord;
    };

    struct TableWords {
        const uint32_t* w;
        uint32_t u(int64_t i) const { return w[i]; }
    };

    void judgePositions(AdvanceTable& table) {
        const int64_t first = positions_.first, last = positions_.last;
        drawPicksOverRange(ExtendingWords{table}, first + rules_.firstPick(), last + rules_.firstPick(), picks_.data());
        // `next` only grows with the start along each chain of starts: the
        // two highest starts reach the furthest personality word.
        int64_t furthest = static_cast<int64_t>(picks_.back() >> 16);
        if (picks_.size() > 1) furthest = std::max(furthest, static_cast<int64_t>(picks_[picks_.size() - 2] >> 16));
        table.extendTo(furthest);
        const TableWords words{table.upperWords()};
        std::size_t n = 0;
        for (int64_t p = first; p <= last; ++p) {
            if (!rules_.passesBeforePicks(words, p)) continue;
            const PackedPicks picks = picks_[static_cast<std::size_t>(p - first)];
            const uint32_t personalityWord = words.u(static_cast<int64_t>(picks >> 16));
            if (!rules_.personalityPasses(personalityWord)) continue;
            const InheritedSetMasks::Picks m = masks_.picks(picks);
            candidateMasks_[n] = m;
            candidates_[n] = {p, picks, personalityWord};
            n += InheritedSetMasks::reachable(m) ? 1 : 0;
        }
        candidateCount_ = n;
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
    std::vector<uint32_t> fiveBits_;  // of outputs from the first frame's on
    std::vector<Frame> passingFrames_;
    std::vector<PackedPicks> picks_;
    std::vector<Candidate> candidates_;
    std::vector<InheritedSetMasks::Picks> candidateMasks_;
    std::size_t candidateCount_ = 0;
    std::vector<int32_t> passing_;  // of one frame, indexes into candidates_
    InheritedSetScan scan_ = activeInheritedSetScan();
    LineBuilder prefix_;
    LineBuilder line_;
};

}  // namespace

std::unique_ptr<ModeFilter> makeInheritanceSearch(const SearchRequest& request) {
    return std::make_unique<InheritanceSearch>(request);
}

}  // namespace tarn
