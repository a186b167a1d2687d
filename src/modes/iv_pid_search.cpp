// IvPidSearch: for every IV frame that passes the individual-value tests,
// every position whose personality value passes the rare test gives one line
// under header 5.
#include <optional>
#include <vector>

#include "modes/iv_filter.hpp"
#include "modes/iv_frame_line.hpp"
#include "modes/modes.hpp"
#include "modes/pid_rule.hpp"
#include "modes/position_range.hpp"
#include "seed/advance_table.hpp"
#include "seed/iv_frames.hpp"

namespace tarn {
namespace {

class IvPidSearch final : public ModeFilter {
public:
    explicit IvPidSearch(const SearchRequest& r)
        : filter_(r),
          frames_(ivFrameRange(r.ivFrameMin, r.ivFrameMax, r.ivOrderShifted)),
          positions_(positionRange(r)),
          pid_(r.pidRule, r.topBitRule, r.idA, r.idB),
          natureTest_(r.pidRule >= 2 && r.pidNature >= 1),
          // Taken only when the test applies: pidNature - 1 of INT_MIN would overflow.
          wantedNature_(natureTest_ ? r.pidNature - 1 : 0) {}

    int lastMtOutput() const override { return frames_.lastOutput(); }

    void examine(const SeedView& s, HitOutput& out) override {
        // A pidRule other than 1, 2 or 3 forms no personality value, so no
        // position can be listed: the frames are not walked at all.
        if (!pid_.formsValues() || positions_.empty()) return;
        bool positionsListed = false;
        for (int d = frames_.first; d <= frames_.last; ++d) {
            const IvSet iv = ivSetAt(s.mt, d, frames_.shifted);
            const IvVerdict v = filter_.judge(iv);
            if (!v.passes) continue;
            // The listed positions do not depend on the frame: found once per
            // seed, when a frame first passes.
            if (!positionsListed) {
                listPositions(s.table());
                positionsListed = true;
            }
            if (listed_.empty()) return;
            formatIvFrameLine(prefix_, s, d, iv, v);
            for (const Listed& hit : listed_) {
                line_ = prefix_;
                line_.appendChar(',').appendDecimal(hit.position - 1).appendChar(',').appendHex8(hit.word);
                line_.appendChar(',').appendHex8(hit.value);
                out.emit(line_);
            }
        }
    }

private:
    struct Listed {
        int32_t position;
        uint32_t word;   // U(position)
        uint32_t value;  // the personality value formed from it
    };

    // The positions whose personality value passes the rare test (and whose
    // next word gives the wanted nature, when asked).
    void listPositions(const AdvanceTable& table) {
        listed_.clear();
        for (int32_t m = positions_.first; m <= positions_.last; ++m) {
            if (natureTest_ && natureIndex(table.u(m + 1)) != wantedNature_) continue;
            if (const std::optional<uint32_t> v = pid_.listed(table.u(m))) listed_.push_back({m, table.u(m), *v});
        }
    }

    IvFilter filter_;
    IvFrameRange frames_;
    PositionRange positions_;
    PidRule pid_;
    bool natureTest_;
    int wantedNature_;
    std::vector<Listed> listed_;  // of the current seed, storage reused
    LineBuilder prefix_;
    LineBuilder line_;
};

}  // namespace

std::unique_ptr<ModeFilter> makeIvPidSearch(const SearchRequest& request) {
    return std::make_unique<IvPidSearch>(request);
}

}  // namespace tarn
