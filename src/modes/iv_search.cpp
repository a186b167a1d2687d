// IvSearch: every IV frame whose six values pass the bounds and hidden-power
// tests gives one line under header 6.
#include "modes/iv_filter.hpp"
#include "modes/iv_frame_line.hpp"
#include "modes/modes.hpp"
#include "seed/iv_frames.hpp"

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
            formatIvFrameLine(line_, s, d, iv, v);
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
