// The bounds and hidden-power tests that the individual-value modes share.
#pragma once

#include <algorithm>
#include <bit>

#include "search/request.hpp"
#include "seed/iv.hpp"
#include "seed/iv_frame_scan.hpp"
#include "seed/iv_frames.hpp"

namespace tarn {

struct IvVerdict {
    bool passes;
    int type;   // hidden-power type index 0 to 15, when the bounds pass
    int power;  // hidden-power power 30 to 70, when the bounds pass
};

class IvFilter {
public:
    explicit IvFilter(const SearchRequest& r)
        : bounds_(r.ivBounds), wantedType_(r.hiddenPowerType), minPower_(r.hiddenPowerMin) {}

    const IvBounds& bounds() const { return bounds_; }

    // The bounds first: they reject most sets, and the hidden power is then
    // not worked out.
    IvVerdict judge(const IvSet& iv) const {
        if (!ivSetInBounds(bounds_, iv)) return {false, 0, 0};
        return judgeHiddenPower(iv);
    }

    // The hidden-power tests of a set known to lie within the bounds.
    IvVerdict judgeHiddenPower(const IvSet& iv) const {
        const int type = hiddenPowerKind(iv);
        const int power = hiddenPowerPower(iv);
        return {power >= minPower_ && (wantedType_ == -1 || type == wantedType_), type, power};
    }

private:
    IvBounds bounds_;
    int32_t wantedType_;
    int32_t minPower_;
};

// The IV frames of a request and the filter over them: the frames that pass
// the bounds are found 32 at a time by the frame scan of the dispatch, and
// only those are cut and judged for the hidden power.
class IvFrameFilter {
public:
    explicit IvFrameFilter(const SearchRequest& r)
        : filter_(r),
          frames_(ivFrameRange(r.ivFrameMin, r.ivFrameMax, r.ivOrderShifted)),
          bounds_(ivFrameBounds(r.ivBounds, r.ivOrderShifted)),
          scan_(activeIvFrameScan()) {}

    const IvFrameRange& frames() const { return frames_; }

    // Calls visit(d, iv, verdict) for every frame d that passes, in
    // ascending order; stops early when visit returns false.
    template <typename Visit>
    void forEachPassing(const MtState& mt, Visit visit) const {
        for (int d = frames_.first; d <= frames_.last; d += kIvFrameScanWidth) {
            const int count = std::min(kIvFrameScanWidth, frames_.last - d + 1);
            for (uint32_t in = scan_(mt.fiveBitValues(), d, count, bounds_); in != 0; in &= in - 1) {
                const int frame = d + std::countr_zero(in);
                const IvSet iv = ivSetAt(mt, frame, frames_.shifted);
                const IvVerdict v = filter_.judgeHiddenPower(iv);
                if (v.passes && !visit(frame, iv, v)) return;
            }
        }
    }

private:
    IvFilter filter_;
    IvFrameRange frames_;
    IvFrameBounds bounds_;
    IvFrameScanKernel scan_;
};

}  // namespace tarn
