// The key combinations of one day in walk order: hours, minutes and seconds
// of the time range (three independent ranges), then the allowed keys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "seed/message.hpp"

namespace tarn {

class CombinationWalk {
public:
    // `time` is the request's timeRange (minima, then maxima); `keys` the
    // allowed combinations of every second, which must outlive the walk;
    // `day` gives the date and weekday of every point.
    CombinationWalk(const std::array<int32_t, 6>& time, std::span<const uint32_t> keys, const SeedPoint& day);

    // Moves to the next combination and writes it to `point`; false, leaving
    // `point` alone, once the day's last combination has been given.
    bool next(SeedPoint& point);
    // True when the last point given is the first key combination of its
    // second (so its time differs from the one before).
    bool startsSecond() const { return keyIndex_ == 0; }
    // Passes over the next n combinations as n calls of next() would, once
    // a first one has been given; the number passed, fewer than n only when
    // the day ends first.
    uint64_t skip(uint64_t n);

private:
    // To the next second of the time range; false past its end.
    bool nextSecond();
    std::array<int32_t, 6> time_;
    std::span<const uint32_t> keys_;
    SeedPoint day_;  // date and weekday of every point
    // 64-bit counters: a range may end at the top of the 32-bit range.
    int64_t hour_, minute_, second_;
    std::size_t keyIndex_ = 0;
    bool started_ = false;
    bool done_;
};

}  // namespace tarn
