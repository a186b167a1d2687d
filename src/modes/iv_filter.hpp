// The bounds and hidden-power tests that the individual-value modes share.
#pragma once

#include "search/request.hpp"
#include "seed/iv.hpp"

namespace tarn {

struct IvVerdict {
    bool passes;
    int type;   // hidden-power type index 0 to 15
    int power;  // hidden-power power 30 to 70
};

class IvFilter {
public:
    explicit IvFilter(const SearchRequest& r)
        : bounds_(r.ivBounds), wantedType_(r.hiddenPowerType), minPower_(r.hiddenPowerMin) {}

    const IvBounds& bounds() const { return bounds_; }

    IvVerdict judge(const IvSet& iv) const {
        const int type = hiddenPowerKind(iv);
        const int power = hiddenPowerPower(iv);
        const bool passes = ivSetInBounds(bounds_, iv) && power >= minPower_ && (wantedType_ == -1 || type == wantedType_);
        return {passes, type, power};
    }

private:
    IvBounds bounds_;
    int32_t wantedType_;
    int32_t minPower_;
};

}  // namespace tarn
