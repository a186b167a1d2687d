// LcgIvNatureSearch: every position whose six values cut from the linear
// congruential stream pass the bounds and hidden-power tests, whose nature is
// the wanted one and, when asked, whose personality value is rare, gives one
// line under header 2.
//
// The words of a seed are filled only where the walk reads them (its own
// runs, not the seed's table), the tests run over the whole range at once
// (lcg_iv_scan.hpp), and only the positions that pass are judged one by one
// for their line.
#include <algorithm>
#include <optional>
#include <vector>

#include "modes/lcg_iv_rules.hpp"
#include "modes/lcg_iv_scan.hpp"
#include "modes/lcg_iv_word_runs.hpp"
#include "modes/modes.hpp"
#include "modes/record_columns.hpp"
#include "seed/names.hpp"

namespace tarn {
namespace {

// A negative advanceMin would read before position 0, and so would the
// nature word of a position p with p + natureOffset < 0: the walk starts at
// the first position whose words all exist.
int64_t firstPosition(const SearchRequest& r) {
    return std::max<int64_t>({0, r.advanceMin, -static_cast<int64_t>(r.natureOffset)});
}

class LcgIvNatureSearch final : public ModeFilter {
public:
    explicit LcgIvNatureSearch(const SearchRequest& r)
        : rules_(r),
          plan_(lcgIvScanPlan(r)),
          first_(firstPosition(r)),
          last_(r.effectiveAdvanceMax()),
          active_(first_ <= last_ && !plan_.never),
          runs_(active_ ? first_ : 0, active_ ? last_ : 0, active_ ? r.natureOffset : 0,
                rules_.readsPersonality() ? 9 : 5),
          passing_(active_ ? static_cast<std::size_t>(last_ - first_ + 1) : 0) {}

    void examine(const SeedView& s, HitOutput& out) override {
        if (!active_) return;
        runs_.fill(s.seed);
        const std::size_t n = scan_(plan_, runs_.ivWords(), runs_.natureWords(), passing_.size(), passing_.data());
        for (std::size_t k = 0; k < n; ++k) {
            const int64_t i = passing_[k];
            const std::optional<LcgIvHit> hit = rules_.judge(runs_, first_ + i, runs_.natureWords()[i]);
            if (hit) writeLine(s, first_ + i, *hit, out);
        }
    }

private:
    void writeLine(const SeedView& s, int64_t p, const LcgIvHit& h, HitOutput& out) {
        const SeedPoint& pt = s.point;
        startPointColumns(line_, pt, s.timer0).appendChar(',').appendDecimal(p).appendChar(',');
        line_.appendText(natureNameText(h.nature));
        for (int i = 0; i < 6; ++i) line_.appendChar(',').appendDecimal(h.iv[i]);
        line_.appendChar(',').appendText(typeNameText(h.type)).appendChar(',').appendDecimal(h.power).appendChar(',');
        appendSeedColumn(line_, s.seed);
        out.emit(line_);
    }

    LcgIvRules rules_;
    LcgIvScanPlan plan_;
    LcgIvScanKernel scan_ = activeLcgIvScan();
    int64_t first_;
    int64_t last_;
    bool active_;  // some position can pass
    LcgIvWordRuns runs_;
    std::vector<int32_t> passing_;  // indexes from first_ of the positions that pass
    LineBuilder line_;
};

}  // namespace

std::unique_ptr<ModeFilter> makeLcgIvNatureSearch(const SearchRequest& request) {
    return std::make_unique<LcgIvNatureSearch>(request);
}

}  // namespace tarn
