// IvSearch: every IV frame whose six values pass the bounds and hidden-power
// tests gives one line under header 6.
#include "modes/iv_filter.hpp"
#include "modes/modes.hpp"
#include "seed/iv_frames.hpp"
#include "seed/names.hpp"

namespace tarn {
namespace {

class IvSearch final : public ModeFilter {
public:
    explicit IvSearch(const SearchRequest& r)
        : filter_(r), frames_(ivFrameRange(r.ivFrameMin, r.ivFrameMax, r.ivOrderShifted)) {}

    int lastMtOutput() const override { return frames_.lastOutput(); }

    void examine(const SeedView& s, HitOutput& out) override {
        for (int d = frames_.first; d <= frames_.last; ++d) {
            const IvSet iv = ivSetAt(s.mt, d, frames_.shifted);
            const IvVerdict v = filter_.judge(iv);
            if (!v.passes) continue;
            const SeedPoint& p = s.point;
            line_.format("%d,%d,%d,%d,%d,%d,%x,%d,%d,%d,%d,%d,%d,%d,%s,%d,%08X%08X", p.year, p.month, p.day, p.hour,
                         p.minute, p.second, static_cast<unsigned>(s.timer0), d, iv[0], iv[1], iv[2], iv[3], iv[4],
                         iv[5], typeNameText(v.type), v.power, s.seedHigh(), s.seedLow());
            out.emit(line_);
        }
    }

private:
    IvFilter filter_;
    IvFrameRange frames_;
    LineBuilder line_;
};

}  // namespace

std::unique_ptr<ModeFilter> makeIvSearch(const SearchRequest& request) { return std::make_unique<IvSearch>(request); }

}  // namespace tarn
