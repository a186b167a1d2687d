// The bounds and hidden-power tests that the individual-value modes share.
#pragma once

#include "search/request.hpp"
#include "seed/iv.hpp"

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
        const int type = hiddenPowerKind(iv);
        const int power = hiddenPowerPower(iv);
        return {power >= minPower_ && (wantedType_ == -1 || type == wantedType_), type, power};
    }

private:
    IvBounds bounds_;
    int32_t wantedType_;
    int32_t minPower_;
};

}  // namespace tarn
