// LcgIvNatureSearch: every position whose six values cut from the linear
// congruential stream pass the bounds and hidden-power tests, whose nature is
// the wanted one and, when asked, whose personality value is rare, gives one
// line under header 2.
#include <algorithm>

#include "modes/record_columns.hpp"
#include "modes/lcg_iv_rules.hpp"
#include "modes/modes.hpp"
#include "seed/advance_table.hpp"
#include "seed/names.hpp"

namespace tarn {
namespace {

// Nature words up to this position are read from the table, which is
// extended (and grows) to hold them. Words further on come from a stream
// jumped once per seed to the first of them and stepped along: the same
// words, without computing or storing the positions in between, so a huge
// natureOffset costs neither time nor memory.
constexpr int64_t kTableNatureLimit = 1 << 16;

class LcgIvNatureSearch final : public ModeFilter {
public:
    explicit LcgIvNatureSearch(const SearchRequest& r)
        : rules_(r),
          natureOffset_(r.natureOffset),
          // A negative advanceMin would read before position 0, and so would
          // the nature word of a position p with p + natureOffset < 0: the
          // walk starts at the first position whose words all exist.
          first_(std::max<int64_t>({0, r.advanceMin, -static_cast<int64_t>(r.natureOffset)})),
          last_(r.effectiveAdvanceMax()),
          natureFromTable_(last_ + natureOffset_ < kTableNatureLimit),
          natureJump_(LcgJump::steps(static_cast<uint64_t>(std::max<int64_t>(first_ + natureOffset_, 0)))) {}

    void examine(const SeedView& s, HitOutput& out) override {
        if (first_ > last_ || !rules_.listsAnything()) return;
        AdvanceTable& table = s.table();
        // Whatever fill the request's flags chose, every word read is the
        // current seed's.
        table.extendTo(last_ + (rules_.readsPersonality() ? 9 : 5));
        if (natureFromTable_) table.extendTo(last_ + natureOffset_);
        const auto u = [&table](int64_t i) { return table.u(i); };
        Lcg64 farNature(natureJump_.apply(s.seed));
        for (int64_t p = first_; p <= last_; ++p) {
            uint32_t natureWord;
            if (natureFromTable_) {
                natureWord = table.u(p + natureOffset_);
            } else {
                natureWord = farNature.upper();
                farNature.step();
            }
            const std::optional<LcgIvHit> hit = rules_.judge(u, p, natureWord);
            if (hit) writeLine(s, p, *hit, out);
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
    int64_t natureOffset_;
    int64_t first_;
    int64_t last_;
    bool natureFromTable_;
    LcgJump natureJump_;
    LineBuilder line_;
};

}  // namespace

std::unique_ptr<ModeFilter> makeLcgIvNatureSearch(const SearchRequest& request) {
    return std::make_unique<LcgIvNatureSearch>(request);
}

}  // namespace tarn
