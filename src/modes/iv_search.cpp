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
    explicit IvSearch(const SearchRequest& r) : filter_(r) {}

    int lastMtOutput() const override { return filter_.frames().lastOutput(); }
    bool judgesMtOnly() const override { return true; }

    void examine(const SeedView& s, HitOutput& out) override {
        filter_.forEachPassing(s.mt, [&](int d, const IvSet& iv, const IvVerdict& v) {
            formatIvFrameLine(line_, s, d, iv, v);
            out.emit(line_);
            return true;
        });
    }

private:
    IvFrameFilter filter_;
    LineBuilder line_;
};

}  // namespace

std::unique_ptr<ModeFilter> makeIvSearch(const SearchRequest& request) { return std::make_unique<IvSearch>(request); }

}  // namespace tarn
