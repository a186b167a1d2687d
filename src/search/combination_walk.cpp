#include "search/combination_walk.hpp"

namespace tarn {

CombinationWalk::CombinationWalk(const std::array<int32_t, 6>& time, std::span<const uint32_t> keys,
                                 const SeedPoint& day)
    : time_(time),
      keys_(keys),
      day_(day),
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
        if (!nextSecond()) return false;
    }
    // The day is copied whole and the four fields set after it: building the
    // point in a member and copying that would load right after narrower
    // stores to the same bytes, which the CPU cannot forward (a stall of
    // about twenty cycles per combination).
    point = day_;
    point.hour = static_cast<int32_t>(hour_);
    point.minute = static_cast<int32_t>(minute_);
    point.second = static_cast<int32_t>(second_);
    point.key = keys_[keyIndex_];
    return true;
}

bool CombinationWalk::nextSecond() {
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
    return true;
}

uint64_t CombinationWalk::skip(uint64_t n) {
    uint64_t passed = 0;
    while (!done_ && started_ && passed < n) {
        const uint64_t room = keys_.size() - 1 - keyIndex_;  // after the last one given, in its second
        if (n - passed <= room) {
            keyIndex_ += static_cast<std::size_t>(n - passed);
            return n;
        }
        passed += room;
        if (!nextSecond()) return passed;
        keyIndex_ = 0;
        ++passed;
    }
    return passed;
}

}  // namespace tarn
