// A search cut into work units: one (day, hour, minute) each, in walk order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "search/calendar.hpp"
#include "search/request.hpp"

namespace tarn_cli {

// One point of the walk down to the minute.
struct UnitPoint {
    tarn::WalkDate date;
    int32_t hour = 0, minute = 0;
};

// The units of a request. A unit is the request itself with its date range
// set to the unit's day and its hour and minute ranges pinned, seconds as
// requested. Every key combination's lines depend on that combination
// alone, so the units' lines, concatenated in unit order, are the lines of
// the whole search byte for byte.
class WorkUnits {
public:
    explicit WorkUnits(const tarn::SearchRequest& request);

    std::size_t count() const { return days_.size() * unitsPerDay(); }
    std::size_t dayCount() const { return days_.size(); }
    std::size_t unitsPerDay() const { return static_cast<std::size_t>(hours_ * minutes_); }
    UnitPoint point(std::size_t unit) const;
    tarn::SearchRequest request(std::size_t unit) const;

    // Sizes of the search space.
    int64_t secondsPerUnit() const { return seconds_; }
    int64_t keyCombinations() const { return keys_; }
    int64_t timer0Values() const { return timer0s_; }
    int64_t seedsPerUnit() const { return seconds_ * keys_ * timer0s_; }
    const tarn::SearchRequest& whole() const { return request_; }

private:
    tarn::SearchRequest request_;
    std::vector<tarn::WalkDate> days_;
    int64_t hours_, minutes_, seconds_, keys_, timer0s_;
};

// The days the walk visits, in order: the start day first, whatever the end.
std::vector<tarn::WalkDate> walkDays(const tarn::SearchRequest& request);

// The contiguous slice [first, end) of `count` units that shard K of N runs.
struct UnitRange {
    std::size_t first = 0, end = 0;
    std::size_t size() const { return end - first; }
};
UnitRange shardRange(std::size_t count, int shard, int shards);

}  // namespace tarn_cli
