// IvPidSearch: for every IV frame that passes the individual-value tests,
// every position whose personality value passes the rare test gives one line
// under header 5.
#include <optional>

#include "modes/iv_filter.hpp"
#include "modes/modes.hpp"
#include "seed/advance_table.hpp"
#include "seed/iv_frames.hpp"
#include "seed/names.hpp"

namespace tarn {
namespace {

class IvPidSearch final : public ModeFilter {
public:
    explicit IvPidSearch(const SearchRequest& r)
        : filter_(r),
          frames_(ivFrameRange(r.ivFrameMin, r.ivFrameMax, r.ivOrderShifted)),
          // A negative start would read before position 0: start at 0.
          firstPosition_(r.advanceMin < 0 ? 0 : r.advanceMin),
          lastPosition_(r.effectiveAdvanceMax()),
          pidRule_(r.pidRule),
          natureTest_(r.pidRule >= 2 && r.pidNature >= 1),
          // Taken only when the test applies: pidNature - 1 of INT_MIN would overflow.
          wantedNature_(natureTest_ ? r.pidNature - 1 : 0),
          topBitRule_(r.topBitRule),
          idA_(r.idA),
          idB_(r.idB) {}

    int lastMtOutput() const override { return frames_.lastOutput(); }

    void examine(const SeedView& s, HitOutput& out) override {
        // A pidRule other than 1, 2 or 3 forms no personality value, so no
        // position can be listed: the frames are not walked at all.
        if (pidRule_ < 1 || pidRule_ > 3 || firstPosition_ > lastPosition_) return;
        for (int d = frames_.first; d <= frames_.last; ++d) {
            const IvSet iv = ivSetAt(s.mt, d, frames_.shifted);
            const IvVerdict v = filter_.judge(iv);
            if (!v.passes) continue;
            bool prefixReady = false;
            for (int32_t m = firstPosition_; m <= lastPosition_; ++m) {
                const std::optional<uint32_t> pid = personalityAt(s.table, m);
                if (!pid) continue;
                if (!prefixReady) {
                    formatFramePrefix(s, d, iv, v);
                    prefixReady = true;
                }
                line_ = prefix_;
                line_.append(",%d,%08X,%08X", m - 1, s.table.u(m), *pid);
                out.emit(line_);
            }
        }
    }

private:
    // The personality value at position m when it is listed.
    std::optional<uint32_t> personalityAt(const AdvanceTable& table, int32_t m) const {
        if (natureTest_ && natureIndex(table.u(m + 1)) != wantedNature_) return std::nullopt;
        const uint32_t x = table.u(m);
        uint32_t v = x;
        if (pidRule_ == 1) {
            v = x == 0 ? 0 : x - 1;
        } else if (pidRule_ == 3) {
            v = (x >> 31) == (x & 1) ? x ^ 0x10000u : x ^ 0x80010000u;
        }
        if (topBitRule_) {
            const uint32_t bit = (v ^ static_cast<uint32_t>(idA_) ^ static_cast<uint32_t>(idB_)) & 1;
            v = (v & 0x7FFFFFFFu) | (bit << 31);
        }
        if (!rareTest(idA_, idB_, v)) return std::nullopt;
        return v;
    }

    void formatFramePrefix(const SeedView& s, int d, const IvSet& iv, const IvVerdict& v) {
        const SeedPoint& p = s.point;
        prefix_.format("%d,%d,%d,%d,%d,%d,%x,%d,%d,%d,%d,%d,%d,%d,%s,%d,%08X%08X", p.year, p.month, p.day, p.hour,
                       p.minute, p.second, static_cast<unsigned>(s.timer0), d, iv[0], iv[1], iv[2], iv[3], iv[4],
                       iv[5], typeNameText(v.type), v.power, s.seedHigh(), s.seedLow());
    }

    IvFilter filter_;
    IvFrameRange frames_;
    int32_t firstPosition_;
    int32_t lastPosition_;
    int32_t pidRule_;
    bool natureTest_;
    int wantedNature_;
    bool topBitRule_;
    int32_t idA_, idB_;
    LineBuilder prefix_;
    LineBuilder line_;
};

}  // namespace

std::unique_ptr<ModeFilter> makeIvPidSearch(const SearchRequest& request) {
    return std::make_unique<IvPidSearch>(request);
}

}  // namespace tarn
