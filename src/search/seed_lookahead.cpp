/*
 * Turns a day's points into initial seeds, a batch at a time, and prepares MT19937 states for the
 * seeds that need them. startDay() has to come first: it positions the walk that layOut() then
 * draws from, second by second. Without a sieve, next() reaches makeBatch() whenever points_[0] is
 * used up. With one, findHits() passes batches through making, screening and lookup, and keeps
 * only the seeds that pass, numbered by their place in the day. Both paths share makeSeeds(),
 * which hashes either runs of precomputed rows or plain lane words.
 */
#include "search/seed_lookahead.hpp"

#include <algorithm>
#include <memory>

#include "search/request.hpp"

namespace tarn {

// Without MT19937 output the sieve is dropped, and mt_ holds one state that index mask 0 gives to
// every lane. seconds_ walks the first key alone, so it yields each second once; the keys are
// multiplied in through pointsPerSecond_.
SeedLookahead::SeedLookahead(const SearchRequest& request, std::span<const uint32_t> keys, int lastMtOutput,
                             const SeedSieve* sieve)
    : timer0Min_(request.timer0Min),
      lastMtOutput_(lastMtOutput),
      time_(request.timeRange),
      allowedKeys_(keys),
      message_(request.message),
      timer0Count_(static_cast<uint64_t>(request.timer0Count())),
      pointsPerSecond_(timer0Count_ * keys.size()),
      seconds_(time_, keys.first(keys.empty() ? 0 : 1), SeedPoint{}),
      mt_(lastMtOutput < 0 ? 1 : sieve != nullptr ? kHitCapacity : kBatch),
      mtIndexMask_(lastMtOutput >= 0 ? kBatch - 1 : 0),
      sieve_(lastMtOutput >= 0 ? sieve : nullptr) {
    for (uint32_t key : keys) keyWords_.push_back(keyWord(key));
    // Made for every work unit of a search, so without a division a point.
    if (pointsPerSecond_ <= kTableLanes) {
        word5Table_.reserve(static_cast<std::size_t>(pointsPerSecond_));
        word12Table_.reserve(static_cast<std::size_t>(pointsPerSecond_));
        // Keys outside, Timer0 inside, to match the walk's order: with 2 keys and 3 Timer0 values,
        // word 5 runs t0 t1 t2 t0 t1 t2 and word 12 runs k0 k0 k0 k1 k1 k1.
        for (uint32_t word12 : keyWords_) {
            for (uint64_t t = 0; t < timer0Count_; ++t) {
                word5Table_.push_back(message_.timer0Word(static_cast<uint32_t>(timer0Min_ + static_cast<int64_t>(t))));
                word12Table_.push_back(word12);
            }
        }
    }
    const Sha1RowKernel* rows = sha1RowKernelFor(activeCpu());
    // rowsPay() accepts at most kRowPointsAtMost points, fewer than kTableLanes, so the lane
    // tables that setUpRows() reads are filled by now.
    if (rows != nullptr && rowsPay(pointsPerSecond_, time_)) setUpRows(*rows);
    if (sieve_ == nullptr) return;
    hitOrdinals_.resize(kHitCapacity);
    hitSeeds_.resize(kHitCapacity);
}

bool SeedLookahead::rowsPay(uint64_t pointsPerSecond, const std::array<int32_t, 6>& time) {
    if (pointsPerSecond < kBatch || pointsPerSecond > kRowPointsAtMost) return false;
    uint64_t seconds = 1;  // a day's, counted up to kRowSecondsAtLeast
    for (int i = 0; i < 3; ++i) {
        const int64_t values = std::max<int64_t>(int64_t{time[i + 3]} - time[i] + 1, 0);
        // Both the factor and the product are capped at 32, so the product cannot overflow. A
        // range of 1 hour, 1 minute and 60 seconds gives 32 and passes; 16 seconds give 16 and
        // fail. An empty range gives 0.
        seconds = std::min<uint64_t>(seconds * static_cast<uint64_t>(std::min<int64_t>(values, kRowSecondsAtLeast)),
                                     kRowSecondsAtLeast);
    }
    return seconds >= kRowSecondsAtLeast;
}

void SeedLookahead::setUpRows(const Sha1RowKernel& rows) {
    rows_ = &rows;
    const std::size_t tableChunks = rows.pointTableChunks(word5Table_.size());
    const std::size_t chunks = tableChunks + 2 * rows.secondRowChunks;
    rowMemory_.reset(new unsigned char[(chunks + 1) * sizeof(Sha1RowChunk)]);
    void* start = rowMemory_.get();
    std::size_t room = (chunks + 1) * sizeof(Sha1RowChunk);
    // The block has a chunk to spare, so the aligned start always fits.
    std::align(alignof(Sha1RowChunk), chunks * sizeof(Sha1RowChunk), start, room);
    // Chunks are trivial types whose storage is this block.
    pointTable_ = static_cast<Sha1RowChunk*>(start);
    secondRows_ = {pointTable_ + tableChunks, pointTable_ + tableChunks + rows.secondRowChunks};
    rows.pointTable(message_.base(), word5Table_.data(), word12Table_.data(), word5Table_.size(), pointTable_);
}

void SeedLookahead::startDay(const SeedPoint& day) {
    message_.setPoint(day);  // word 8; words 5, 9 and 12 come per lane
    seconds_ = CombinationWalk(time_, allowedKeys_.first(allowedKeys_.empty() ? 0 : 1), day);
    // Marks the current second as used up, so that the first layOut() calls nextSecond() before it
    // lays out anything.
    offset_ = pointsPerSecond_;
    // All three entries are emptied because findHits() would otherwise screen and look up the
    // previous day's batches under the new day's ordinals.
    for (Points& p : points_) p.count = p.candidateCount = 0;
    taken_ = 0;
    ordinal_ = produced_ = 0;
    hitCount_ = hitTaken_ = 0;
    walkDone_ = dayDone_ = false;
}

bool SeedLookahead::nextSecond() {
    SeedPoint second;
    if (!seconds_.next(second)) return false;
    word9_ = timeWord(second, message_.noPmBit());
    offset_ = 0;
    if (rows_ != nullptr) {
        // The batch being laid out may already hold a run of the previous second, hashed only
        // after layout, so that second's row must survive.
        secondRow_ ^= 1;
        rows_->secondRow(message_.base(), word9_, secondRows_[secondRow_]);
    }
    return true;
}

void SeedLookahead::makeBatch() {
    Points& batch = points_[0];
    makeSeeds(batch);
    taken_ = 0;
    if (lastMtOutput_ >= 0) prepareMtStates(batch.seeds.data(), batch.count, lastMtOutput_, mt_.data());
}

// Called only when every waiting hit has been taken, since it refills the hit arrays from the
// start. A batch made in one round is screened in the next and looked up in the one after.
void SeedLookahead::findHits() {
    hitCount_ = hitTaken_ = 0;
    for (int batches = 0; hitCount_ < kBatch && !dayDone_ && batches < kLookBatches; ++batches) {
        // The indices 0, 1 and 2 add up to 3, so this is the entry in neither role: newest 0 and
        // screened 1 leave 2.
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
        // An empty fresh batch ends the walk, but the day is done only when the batch still
        // waiting for lookup is empty too.
        dayDone_ = walkDone_ && points_[screened_].count == 0;
    }
    if (hitCount_ > 0) prepareMtStates(hitSeeds_.data(), hitCount_, lastMtOutput_, mt_.data());
}

void SeedLookahead::screen(Points& points) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < points.count; ++i) {
        // Written for every lane, but n moves on only for a possible hit, so the next lane
        // overwrites a rejected one. If only lanes 1 and 3 pass, the list is 1, 3.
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
        ++hitCount_;
    }
    // Counts all points of the batch, not just candidates, to keep ordinals in step with the walk:
    // with 256 produced, lane 5 is ordinal 261.
    produced_ += points.count;
}

void SeedLookahead::makeSeeds(Points& points) {
    layOut(points);
    if (points.count == 0) return;
    if (rows_ != nullptr) {
        for (std::size_t r = 0; r < runCount_; ++r) {
            const Run& run = runs_[r];
            rows_->seeds(message_.base(), secondRows_[run.secondRow], pointTable_, run.first, run.count,
                         points.seeds.data() + run.lane);
        }
    } else {
        makeInitialSeeds(message_, MessageLanes{word5s_.data(), word9s_.data(), word12s_.data()}, points.count, points.seeds.data());
    }
}

void SeedLookahead::layOut(Points& points) {
    std::size_t made = 0;
    runCount_ = 0;
    // With no points in a second, the loop would step through the whole day and lay out nothing.
    while (made < kBatch && pointsPerSecond_ > 0) {
        if (offset_ == pointsPerSecond_ && !nextSecond()) break;
        std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(kBatch - made, pointsPerSecond_ - offset_));
        const auto at = static_cast<std::size_t>(offset_);  // below kTableLanes with tables
        if (rows_ != nullptr) {
            if (!layOutRun(made, n)) break;
        } else if (word5Table_.empty()) {
            std::fill_n(word9s_.data() + made, n, word9_);
            layOutWithoutTables(made, n);
        } else {
            std::fill_n(word9s_.data() + made, n, word9_);
            std::copy_n(word5Table_.data() + at, n, word5s_.data() + made);
            std::copy_n(word12Table_.data() + at, n, word12s_.data() + made);
        }
        made += n;
        offset_ += n;
    }
    points.count = made;
}

// Shortens n to what the run may take. For 200 points a second, a batch of 128 and an alignment of
// 16, the second batch takes the remaining 72 points, then 48 of the next second instead of 56,
// and closes at 120.
bool SeedLookahead::layOutRun(std::size_t made, std::size_t& n) {
    // A run that does not reach its second's end ends on the alignment, so
    // that the next one starts on it.
    const std::size_t alignment = rows_->runAlignment;
    if (offset_ + n < pointsPerSecond_) n -= n % alignment;
    if (n == 0) return false;
    TARN_CHECK(runCount_ < runs_.size() && offset_ % alignment == 0);
    runs_[runCount_++] = {made, static_cast<std::size_t>(offset_), n, secondRow_};
    return true;
}

void SeedLookahead::layOutWithoutTables(std::size_t made, std::size_t n) {
    // Divides once for the starting point, then counts: with 3 Timer0 values, offset 7 is key 2,
    // Timer0 index 1.
    uint64_t key = offset_ / timer0Count_, timer0 = offset_ % timer0Count_;
    for (std::size_t i = made; i < made + n; ++i) {
        word5s_[i] = message_.timer0Word(static_cast<uint32_t>(timer0Min_ + static_cast<int64_t>(timer0)));
        word12s_[i] = keyWords_[static_cast<std::size_t>(key)];
        if (++timer0 == timer0Count_) {
            timer0 = 0;
            ++key;
        }
    }
}

}  // namespace tarn
