#include "search/seed_lookahead.hpp"

#include "search/request.hpp"

namespace tarn {

SeedLookahead::SeedLookahead(const SearchRequest& request, std::span<const uint32_t> keys, int lastMtOutput,
                             const SeedSieve* sieve)
    : timer0Min_(request.timer0Min),
      timer0Max_(request.timer0Max),
      lastMtOutput_(lastMtOutput),
      time_(request.timeRange),
      allowedKeys_(keys),
      message_(request.message),
      walk_(time_, keys, SeedPoint{}),
      timer0_(timer0Max_ + 1),
      mt_(lastMtOutput < 0 ? 1 : sieve != nullptr ? kHitCapacity : kBatch),
      mtIndexMask_(lastMtOutput >= 0 ? kBatch - 1 : 0),
      sieve_(lastMtOutput >= 0 ? sieve : nullptr) {
    if (sieve_ == nullptr) return;
    hitOrdinals_.resize(kHitCapacity);
    hitSeeds_.resize(kHitCapacity);
    hitKeys_.resize(kHitCapacity);
    hitTimer0s_.resize(kHitCapacity);
}

void SeedLookahead::startDay(const SeedPoint& day) {
    message_.setPoint(day);  // word 8; words 9 and 12 come per lane
    walk_ = CombinationWalk(time_, allowedKeys_, day);
    timer0_ = timer0Max_ + 1;
    for (Points& p : points_) p.count = p.candidateCount = 0;
    taken_ = 0;
    ordinal_ = produced_ = 0;
    hitCount_ = hitTaken_ = 0;
    walkDone_ = dayDone_ = false;
}

bool SeedLookahead::nextCombination() {
    if (!walk_.next(point_)) return false;
    if (walk_.startsSecond()) word9_ = timeWord(point_, message_.noPmBit());
    word12_ = keyWord(point_.key);
    timer0_ = timer0Min_;
    return true;
}

void SeedLookahead::makeBatch() {
    Points& batch = points_[0];
    makeSeeds(batch);
    taken_ = 0;
    if (lastMtOutput_ >= 0) prepareMtStates(batch.seeds.data(), batch.count, lastMtOutput_, mt_.data());
}

void SeedLookahead::findHits() {
    hitCount_ = hitTaken_ = 0;
    for (int batches = 0; hitCount_ < kBatch && !dayDone_ && batches < kLookBatches; ++batches) {
        const std::size_t free = 3 - newest_ - screened_;
        Points& fresh = points_[free];
        fresh.count = fresh.candidateCount = 0;
        if (!walkDone_) makeSeeds(fresh);
        walkDone_ = fresh.count == 0;
        // The hint for the caches beyond the first (prefetcht1): the words
        // are read a batch later, and it measured a few per cent faster than
        // the first-cache hint, on one thread and over the year of key search.
        for (std::size_t i = 0; i < fresh.count; ++i) __builtin_prefetch(sieve_->summaryWordOf(fresh.seeds[i]), 0, 2);
        screen(points_[newest_]);
        lookUp(points_[screened_]);
        points_[screened_].count = 0;
        screened_ = newest_;
        newest_ = free;
        dayDone_ = walkDone_ && points_[screened_].count == 0;
    }
    if (hitCount_ > 0) prepareMtStates(hitSeeds_.data(), hitCount_, lastMtOutput_, mt_.data());
}

void SeedLookahead::screen(Points& points) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < points.count; ++i) {
        points.candidates[n] = static_cast<uint8_t>(i);
        n += sieve_->summaryMayHit(points.seeds[i]) ? 1 : 0;
    }
    points.candidateCount = n;
    for (std::size_t k = 0; k < n; ++k) __builtin_prefetch(sieve_->wordOf(points.seeds[points.candidates[k]]));
}

void SeedLookahead::lookUp(const Points& points) {
    for (std::size_t k = 0; k < points.candidateCount; ++k) {
        const std::size_t i = points.candidates[k];
        if (!sieve_->mayHit(points.seeds[i])) continue;
        hitOrdinals_[hitCount_] = produced_ + i;
        hitSeeds_[hitCount_] = points.seeds[i];
        hitKeys_[hitCount_] = points.keys[i];
        hitTimer0s_[hitCount_] = points.timer0s[i];
        ++hitCount_;
    }
    produced_ += points.count;
}

void SeedLookahead::makeSeeds(Points& points) {
    std::size_t made = 0;
    if (timer0Min_ <= timer0Max_) {  // else no points at all
        while (made < kBatch) {
            if (timer0_ > timer0Max_ && !nextCombination()) break;
            for (; timer0_ <= timer0Max_ && made < kBatch; ++timer0_, ++made) {
                word5s_[made] = message_.timer0Word(static_cast<uint32_t>(timer0_));
                word9s_[made] = word9_;
                word12s_[made] = word12_;
                points.keys[made] = point_.key;
                points.timer0s[made] = timer0_;
            }
        }
    }
    points.count = made;
    if (made > 0) makeInitialSeeds(message_, MessageLanes{word5s_.data(), word9s_.data(), word12s_.data()}, made, points.seeds.data());
}

}  // namespace tarn
