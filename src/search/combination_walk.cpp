#include "search/combination_walk.hpp"

namespace tarn {

CombinationWalk::CombinationWalk(const std::array<int32_t, 6>& time, std::span<const uint32_t> keys,
                                 const SeedPoint& day)
    : time_(time),
      keys_(keys),
      point_(day),
      hour_(time[0]),
      minute_(time[1]),
      second_(time[2]),
      done_(keys.empty() || time[0] > time[3] || time[1] > time[4] || time[2] > time[5]) {}

bool CombinationWalk::next(SeedPoint& point) {
    if (done_) return false;
    if (!started_) {
        started_ = true;
    } else if (++keyIndex_ == keys_.size()) {
        keyIndex_ = 0;
        if (++second_ > time_[5]) {
            second_ = time_[2];
            if (++minute_ > time_[4]) {
                minute_ = time_[1];
                if (++hour_ > time_[3]) {
                    done_ = true;
                    return false;
                }
            }
        }
    }
    point_.hour = static_cast<int32_t>(hour_);
    point_.minute = static_cast<int32_t>(minute_);
    point_.second = static_cast<int32_t>(second_);
    point_.key = keys_[keyIndex_];
    point = point_;
    return true;
}

}  // namespace tarn
