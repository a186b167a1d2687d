// A search cut into work units: one (day, hour, minute) each, in walk order,
// or one (day, hour, minute, second) when a minute is heavy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "search/calendar.hpp"
#include "search/request.hpp"

namespace tarn_engine {

// Where a unit lies in the walk.
struct UnitPoint {
    tarn::WalkDate date;
    int32_t hour = 0, minute = 0;
    int32_t second = -1;  // -1: the unit is a whole minute
};

// A minute of more seeds than this is cut into one unit a second, so that a
// search of few minutes with many Timer0 values or key combinations still
// spreads over every thread. It depends on the request alone: shards and
// journals see the same units whatever the number of threads.
inline constexpr int64_t kSecondUnitsAbove = int64_t{1} << 20;

// The units of a request. A unit is the request itself with its date range
// set to the unit's day and its hour and minute ranges pinned (and its
// second, for units of a second), the rest as requested. Every key
// combination's lines depend on that combination alone, so the units'
// lines, concatenated in unit order, are the lines of the whole search byte
// for byte.
class WorkUnits {
public:
    explicit WorkUnits(const tarn::SearchRequest& request);

    std::size_t count() const { return days_.size() * unitsPerDay(); }
    std::size_t dayCount() const { return days_.size(); }
    std::size_t unitsPerDay() const {
        return static_cast<std::size_t>(hours_ * minutes_ * (bySecond_ ? seconds_ : 1));
    }
    bool unitsAreSeconds() const { return bySecond_; }
    UnitPoint point(std::size_t unit) const;
    tarn::SearchRequest request(std::size_t unit) const;

    // Sizes of the search space.
    int64_t secondsPerUnit() const { return bySecond_ ? 1 : seconds_; }
    int64_t keyCombinations() const { return keys_; }
    int64_t timer0Values() const { return timer0s_; }
    int64_t seedsPerUnit() const { return secondsPerUnit() * keys_ * timer0s_; }
    const tarn::SearchRequest& whole() const { return request_; }

private:
    tarn::SearchRequest request_;
    std::vector<tarn::WalkDate> days_;
    int64_t hours_, minutes_, seconds_, keys_, timer0s_;
    bool bySecond_;
};

// The days the walk visits, in order: the start day first, whatever the end.
std::vector<tarn::WalkDate> walkDays(const tarn::SearchRequest& request);

// The contiguous slice [first, end) of `count` units that shard K of N runs.
struct UnitRange {
    std::size_t first = 0, end = 0;
    std::size_t size() const { return end - first; }
};
UnitRange shardRange(std::size_t count, int shard, int shards);

}  // namespace tarn_engine
