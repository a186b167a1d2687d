#include "engine/work_units.hpp"

#include <algorithm>

#include "search/key_walk.hpp"

namespace tarn_engine {
namespace {

// Years 0 to 99 of every day: no request that the checks let through comes
// near it, and a request that slipped past them cannot make the list grow
// without end.
constexpr std::size_t kMaxDays = 100 * 366;

int64_t rangeSize(int64_t first, int64_t last) { return last < first ? 0 : last - first + 1; }

}  // namespace

std::vector<tarn::WalkDate> walkDays(const tarn::SearchRequest& r) {
    // The driver's own walk: the start day, then nextDay until past the end.
    std::vector<tarn::WalkDate> days;
    tarn::WalkDate date{r.dateRange[0], r.dateRange[1], r.dateRange[2]};
    const tarn::WalkDate end{r.dateRange[3], r.dateRange[4], r.dateRange[5]};
    do {
        if (days.size() == kMaxDays) throw std::length_error("the date range holds more than 100 years");
        days.push_back(date);
    } while (tarn::nextDay(date) && !tarn::isAfter(date, end));
    return days;
}

WorkUnits::WorkUnits(const tarn::SearchRequest& request)
    : request_(request),
      days_(walkDays(request)),
      hours_(rangeSize(request.timeRange[0], request.timeRange[3])),
      minutes_(rangeSize(request.timeRange[1], request.timeRange[4])),
      seconds_(rangeSize(request.timeRange[2], request.timeRange[5])),
      keys_(static_cast<int64_t>(tarn::allowedKeys(request.keyRules, request.keySearch).size())),
      timer0s_(rangeSize(request.timer0Min, request.timer0Max)),
      bySecond_(seconds_ * keys_ * timer0s_ > kSecondUnitsAbove && seconds_ > 1) {}

UnitPoint WorkUnits::point(std::size_t unit) const {
    const std::size_t perDay = unitsPerDay();
    const auto perMinute = static_cast<std::size_t>(bySecond_ ? seconds_ : 1);
    const std::size_t minuteInDay = unit % perDay / perMinute;
    UnitPoint p;
    p.date = days_[unit / perDay];
    p.hour = request_.timeRange[0] + static_cast<int32_t>(minuteInDay / static_cast<std::size_t>(minutes_));
    p.minute = request_.timeRange[1] + static_cast<int32_t>(minuteInDay % static_cast<std::size_t>(minutes_));
    if (bySecond_) p.second = request_.timeRange[2] + static_cast<int32_t>(unit % perMinute);
    return p;
}

tarn::SearchRequest WorkUnits::request(std::size_t unit) const {
    const UnitPoint p = point(unit);
    tarn::SearchRequest r = request_;
    r.dateRange = {p.date.year, p.date.month, p.date.day, p.date.year, p.date.month, p.date.day};
    const int32_t firstSecond = p.second >= 0 ? p.second : request_.timeRange[2];
    const int32_t lastSecond = p.second >= 0 ? p.second : request_.timeRange[5];
    r.timeRange = {p.hour, p.minute, firstSecond, p.hour, p.minute, lastSecond};
    return r;
}

UnitRange shardRange(std::size_t count, int shard, int shards) {
    // At most 100 years of minutes times a 31-bit N: the product fits 64 bits.
    const auto bound = [&](int k) {
        return static_cast<std::size_t>(static_cast<uint64_t>(count) * static_cast<uint64_t>(k) /
                                        static_cast<uint64_t>(shards));
    };
    return UnitRange{bound(shard - 1), bound(shard)};
}

}  // namespace tarn_engine
