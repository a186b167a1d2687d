// IvPidSearch: for every IV frame that passes the individual-value tests,
// every position whose personality value passes the rare test gives one line
// under header 5.
#include <vector>

#include "modes/iv_filter.hpp"
#include "modes/iv_frame_line.hpp"
#include "modes/modes.hpp"
#include "modes/pid_rule.hpp"
#include "modes/pid_scan.hpp"
#include "modes/position_range.hpp"
#include "modes/position_words.hpp"
#include "seed/iv_frames.hpp"

namespace tarn {
namespace {

class IvPidSearch final : public ModeFilter {
public:
    explicit IvPidSearch(const SearchRequest& r)
        : filter_(r),
          positions_(positionRange(r)),
          pid_(r.pidRule, r.topBitRule, r.idA, r.idB),
          // The wanted nature is taken only when the test applies:
          // pidNature - 1 of INT_MIN would overflow.
          scan_{pid_, r.pidRule >= 2 && r.pidNature >= 1, r.pidRule >= 2 && r.pidNature >= 1 ? r.pidNature - 1 : 0},
          scanKernel_(activePidScan()),
          words_(positions_, scan_.natureTest ? 1 : 0) {
        if (!positions_.empty()) found_.resize(static_cast<std::size_t>(positions_.last - positions_.first + 1));
    }

    int lastMtOutput() const override { return filter_.frames().lastOutput(); }
    bool judgesMtOnly() const override { return true; }

    void examine(const SeedView& s, HitOutput& out) override {
        // A pidRule other than 1, 2 or 3 forms no personality value, so no
        // position can be listed: the frames are not walked at all.
        if (!pid_.formsValues() || positions_.empty()) return;
        bool positionsListed = false;
        filter_.forEachPassing(s.mt, [&](int d, const IvSet& iv, const IvVerdict& v) {
            // The listed positions do not depend on the frame: found once per
            // seed, when a frame first passes, from the upper words of the
            // positions examined (and the one after the last, for the
            // nature), made from the seed without the table.
            if (!positionsListed) {
                words_.make(s.seed);
                listPositions();
                positionsListed = true;
            }
            if (listed_.empty()) return false;
            formatIvFrameLine(prefix_, s, d, iv, v);
            for (const Listed& hit : listed_) {
                line_ = prefix_;
                line_.appendChar(',').appendDecimal(hit.position - 1).appendChar(',').appendHex8(hit.word);
                line_.appendChar(',').appendHex8(hit.value);
                out.emit(line_);
            }
            return true;
        });
    }

private:
    struct Listed {
        int32_t position;
        uint32_t word;   // U(position)
        uint32_t value;  // the personality value formed from it
    };

    // The positions whose personality value passes the rare test (and whose
    // next word gives the wanted nature, when asked).
    void listPositions() {
        const uint32_t* u = words_.data();
        const std::size_t n = scanKernel_(u, positions_.first, positions_.last, scan_, found_.data());
        listed_.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const int32_t m = found_[i];
            const uint32_t x = u[m];
            listed_.push_back({m, x, pid_.valueOf(x)});
        }
    }

    IvFrameFilter filter_;
    PositionRange positions_;
    PidRule pid_;
    PidScan scan_;
    PidScanKernel scanKernel_;
    PositionWords words_;  // U(first) to U(last + 1) of the current seed
    std::vector<int32_t> found_;  // positions the scan found, storage reused
    std::vector<Listed> listed_;  // of the current seed, storage reused
    LineBuilder prefix_;
    LineBuilder line_;
};

}  // namespace

std::unique_ptr<ModeFilter> makeIvPidSearch(const SearchRequest& request) {
    return std::make_unique<IvPidSearch>(request);
}

}  // namespace tarn
