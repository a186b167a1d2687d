#include "search/seed_lookahead.hpp"

#include "search/request.hpp"

namespace tarn {

SeedLookahead::SeedLookahead(const SearchRequest& request, std::span<const uint32_t> keys, int lastMtOutput)
    : timer0Min_(request.timer0Min),
      timer0Max_(request.timer0Max),
      lastMtOutput_(lastMtOutput),
      time_(request.timeRange),
      allowedKeys_(keys),
      message_(request.message),
      walk_(time_, keys, SeedPoint{}),
      timer0_(timer0Max_ + 1),
      mt_(lastMtOutput >= 0 ? kBatch : 1),
      mtIndexMask_(lastMtOutput >= 0 ? kBatch - 1 : 0) {}

void SeedLookahead::startDay(const SeedPoint& day) {
    message_.setPoint(day);  // word 8; words 9 and 12 come per lane
    walk_ = CombinationWalk(time_, allowedKeys_, day);
    timer0_ = timer0Max_ + 1;
    made_ = taken_ = 0;
}

bool SeedLookahead::nextCombination() {
    if (!walk_.next(point_)) return false;
    if (walk_.startsSecond()) word9_ = timeWord(point_, message_.noPmBit());
    word12_ = keyWord(point_.key);
    timer0_ = timer0Min_;
    return true;
}

void SeedLookahead::makeBatch() {
    made_ = taken_ = 0;
    if (timer0Min_ > timer0Max_) return;  // no points at all
    while (made_ < kBatch) {
        if (timer0_ > timer0Max_ && !nextCombination()) break;
        for (; timer0_ <= timer0Max_ && made_ < kBatch; ++timer0_, ++made_) {
            word5s_[made_] = message_.timer0Word(static_cast<uint32_t>(timer0_));
            word9s_[made_] = word9_;
            word12s_[made_] = word12_;
            keys_[made_] = point_.key;
            timer0s_[made_] = timer0_;
        }
    }
    makeInitialSeeds(message_, MessageLanes{word5s_.data(), word9s_.data(), word12s_.data()}, made_, seeds_.data());
    if (lastMtOutput_ >= 0) prepareMtStates(seeds_.data(), made_, lastMtOutput_, mt_.data());
}

}  // namespace tarn
