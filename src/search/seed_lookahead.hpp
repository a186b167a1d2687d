// The seeds and MT19937 states of the walk, made ahead in full batches.
//
// A key search has only a few Timer0 values per key combination, so batches
// of one combination would leave most SHA-1 and MT19937 lanes empty. The
// lookahead walks the day's points on its own, in the driver's order
// (seconds, then key combinations, then Timer0 values), and fills each batch
// with the points that come next, across key combinations and seconds. The
// driver takes the seeds back one by one in walk order. Making them is pure computation, so doing it early changes
// nothing the caller sees; what is made ahead of a stop is never read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "search/combination_walk.hpp"
#include "search/seed_sieve.hpp"
#include "seed/checked_access.hpp"
#include "seed/message.hpp"
#include "seed/mt19937.hpp"
#include "seed/sha1_dispatch.hpp"
#include "seed/sha1_kernels.hpp"
#include "seed/sha1_rows.hpp"

namespace tarn {

struct SearchRequest;

class SeedLookahead {
public:
    // A multiple of every SHA-1 kernel's lanes, so that only the last batch
    // of a day can run short. In 64-bit code eight registers of sixteen
    // MT19937 chains, which the AVX-512 preparation needs to cover its
    // multiplies' latency (four registers ran the chain at 20 ns a seed
    // against 13 for eight). In 32-bit code the chains spill whatever their
    // number (20 to 22 ns a seed with four, six or eight registers), and 64
    // do.
#if defined(__x86_64__)
    static constexpr std::size_t kBatch = 128;
#else
    static constexpr std::size_t kBatch = 64;
#endif
    static_assert(kBatch % kSha1LaneMultiple == 0);
    static_assert((kBatch & (kBatch - 1)) == 0);

    // `keys` as for CombinationWalk; `lastMtOutput` -1 when the mode reads no
    // MT19937 output. With a `sieve`, only the seeds it lets through get a
    // state and reach the driver (see next() and skipWithoutHit()).
    SeedLookahead(const SearchRequest& request, std::span<const uint32_t> keys, int lastMtOutput,
                  const SeedSieve* sieve = nullptr);

    // Whether a walk of seconds of this many points, `time` the request's
    // time range, hashes from rows where the kernel has a row form (see
    // rows_).
    static bool rowsPay(uint64_t pointsPerSecond, const std::array<int32_t, 6>& time);

    // Starts at the first point of the day `day` (date and weekday); work made
    // for the previous day is dropped.
    void startDay(const SeedPoint& day);

    struct Seed {
        uint64_t seed;
        // Valid until the next call of next(). Null when the sieve rules the
        // point out: it gives no line, and seed is not set.
        const MtState* mt;
    };

    // The seed of the walk's next point: the next Timer0 value of the current
    // combination, or the first of the next one. The Timer0 range must not be
    // empty, and the day must have a point left.
    Seed next() {
        if (sieve_ != nullptr) return nextSieved();
        const Points& batch = points_[0];
        if (taken_ == batch.count) makeBatch();
        TARN_CHECK(taken_ < batch.count);
        const std::size_t i = taken_++;
        return {batch.seeds[i], &mt_[i & mtIndexMask_]};
    }

    // With a sieve: how many whole combinations of `perCombination` points
    // from the next point on hold no point that passes it, as far as the
    // lookahead has looked (looking on a little when that ends within the
    // first). UINT64_MAX when no point of the rest of the day passes; 0
    // without a sieve. The driver passes over such combinations with
    // skipPoints().
    uint64_t clearCombinations(uint64_t perCombination) {
        if (sieve_ == nullptr || perCombination == 0) return 0;
        if (hitTaken_ == hitCount_ && ordinal_ + perCombination > produced_ && !dayDone_) findHits();
        if (hitTaken_ == hitCount_ && dayDone_) return UINT64_MAX;
        const uint64_t horizon = hitTaken_ < hitCount_ ? hitOrdinals_[hitTaken_] : produced_;
        return horizon > ordinal_ ? (horizon - ordinal_) / perCombination : 0;
    }
    void skipPoints(uint64_t count) { ordinal_ += count; }

private:
    // The seeds of up to kBatch points of the walk, in walk order; on the
    // sieve path also the lanes whose summary bit is set.
    struct Points {
        std::array<uint64_t, kBatch> seeds{};
        std::size_t count = 0;
        std::array<uint8_t, kBatch> candidates{};
        std::size_t candidateCount = 0;
    };
    static_assert(kBatch <= 256);

    // Lays the next points of the day into lanes and makes their seeds.
    void makeSeeds(Points& points);
    // Lays the next points of the day into the lane words; sets the count.
    void layOut(Points& points);
    // Moves on to the next second of the day; false after the last.
    bool nextSecond();
    // Lanes [made, made + n) from the current second's point `offset_` on,
    // for a second too large for the lane tables.
    void layOutWithoutTables(std::size_t made, std::size_t n);
    void makeBatch();
    Seed nextSieved() {
        const uint64_t ordinal = ordinal_++;
        if (hitTaken_ == hitCount_ && ordinal >= produced_) findHits();
        if (hitTaken_ == hitCount_) return {0, nullptr};
        TARN_CHECK(hitOrdinals_[hitTaken_] >= ordinal);  // skips never pass a seed that passes the sieve
        if (hitOrdinals_[hitTaken_] != ordinal) return {0, nullptr};
        const std::size_t i = hitTaken_++;
        return {hitSeeds_[i], &mt_[i]};
    }
    // Looks seeds up from point `produced_` on until a batch of them passes
    // the sieve, the day ends or kLookBatches batches have been looked up
    // (so that the driver reads the stop cell every millisecond or so
    // however rare the hits), and prepares the states of those that pass.
    // Three batches are in flight: one is made and its summary words asked
    // for, the one before is screened by its summary and the sieve words of
    // its candidates asked for, the one before that looked up in the sieve.
    // Each batch's hashing hides the latency of the words the others wait
    // for.
    void findHits();
    void screen(Points& points) const;
    void lookUp(const Points& points);

    const int64_t timer0Min_;
    const int lastMtOutput_;
    const std::array<int32_t, 6> time_;
    std::span<const uint32_t> allowedKeys_;
    SeedMessage message_;
    // The points of a second are its key combinations in order, each with
    // the Timer0 values in order: point p of a second has key p / T and
    // Timer0 value p % T of the range (T values). Every second has the same
    // words 5 and 12 at the same point, so up to kTableLanes points a second
    // they are laid out once per search (the tables) and each batch copies
    // runs of them; word 9 is the second's.
    static constexpr uint64_t kTableLanes = 1 << 14;
    const uint64_t timer0Count_;
    const uint64_t pointsPerSecond_;
    std::vector<uint32_t> word5Table_, word12Table_;  // empty beyond kTableLanes
    std::vector<uint32_t> keyWords_;
    // The seconds of the day (a walk of its first key alone), the current
    // one's word 9 and the next point of it to lay out.
    CombinationWalk seconds_;
    uint32_t word9_ = 0;
    uint64_t offset_ = 0;

    // The lane words of the batch being made.
    std::array<uint32_t, kBatch> word5s_{}, word9s_{}, word12s_{};

    // The row form, where the kernel has one (seed/sha1_rows.hpp): the
    // table of the points of a second, made once, and the second's own row,
    // made once a second. A batch is hashed in runs of the table, each in
    // one second and starting at a multiple of the kernel's alignment: the
    // rest of one second, then as much of the next as fills the batch to
    // within the alignment. With kBatch points a second or more that is two
    // runs at most, whose second rows take turns. Up to kRowPointsAtMost
    // points a second the table (288 bytes a point with the SHA extensions,
    // 264 with AVX-512) stays in the core's own cache.
    static constexpr uint64_t kRowPointsAtMost = 2048;
    static_assert(kBatch % kSha1RowRunAlignmentAtMost == 0);
    // A point's rows cost about what two to four of its seconds save (6 ns
    // to make, 1.5 to 4 ns saved a second), and the table is new memory to
    // every walk, which the system faults in: walks of fewer seconds a day
    // keep the message form. In the 32-bit DLL under Wine, where that costs
    // most, calls of 4 seconds ran at 0.78 to 0.81 of the speed with rows,
    // calls of 16 at 0.90 to 0.95, and calls of 60 gained 4 to 7 %.
    static constexpr uint64_t kRowSecondsAtLeast = 32;
    struct Run {
        std::size_t lane = 0, first = 0, count = 0, secondRow = 0;
    };
    const Sha1RowKernel* rows_ = nullptr;
    // The table and both second rows in one block of plain memory, left
    // unset until made (the table is hundreds of kilobytes).
    std::unique_ptr<unsigned char[]> rowMemory_;
    Sha1RowChunk* pointTable_ = nullptr;
    std::array<Sha1RowChunk*, 2> secondRows_{};
    std::size_t secondRow_ = 0;
    std::array<Run, 2> runs_{};
    std::size_t runCount_ = 0;
    void setUpRows(const Sha1RowKernel& rows);
    // Lays out the batch's runs; false when the batch is full.
    bool layOutRun(std::size_t made, std::size_t& n);
    // The seeds of the batches: the current batch in entry 0; on the sieve
    // path the three batches in flight, the one made last in entry
    // `newest_` and the one screened last in `screened_`.
    std::array<Points, 3> points_;
    std::size_t newest_ = 0, screened_ = 1;
    // kBatch states when the mode reads MT19937, else one unprepared state
    // that every lane points at (128 states are 84 KB to fault in and zero).
    std::vector<MtState> mt_;
    std::size_t mtIndexMask_;
    std::size_t taken_ = 0;

    // The sieve path. Points are numbered in walk order from the start of
    // the day: the driver has taken `ordinal_` of them, seeds are made and
    // looked up for `produced_`. The seeds that pass wait with their states,
    // in order; from kBatch of them on no more are looked for (a batch adds
    // at most kBatch - 1 beyond), so states are prepared kBatch or more at a
    // time however few seeds pass.
    const SeedSieve* sieve_;
    uint64_t ordinal_ = 0, produced_ = 0;
    bool walkDone_ = false, dayDone_ = false;
    static constexpr std::size_t kHitCapacity = 2 * kBatch;
    static constexpr int kLookBatches = 256;
    std::vector<uint64_t> hitOrdinals_, hitSeeds_;
    std::size_t hitCount_ = 0, hitTaken_ = 0;
};

}  // namespace tarn
