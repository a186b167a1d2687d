// The seeds and MT19937 states of the walk, made ahead in full batches.
//
// A key search has only a few Timer0 values per key combination, so batches
// of one combination would leave most SHA-1 and MT19937 lanes empty. The
// lookahead walks the day's combinations on its own (the same CombinationWalk
// as the driver) and fills each batch with the points that come next, across
// key combinations and seconds. The driver takes the seeds back one by one in
// walk order. Making them is pure computation, so doing it early changes
// nothing the caller sees; what is made ahead of a stop is never read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "search/combination_walk.hpp"
#include "seed/checked_access.hpp"
#include "seed/message.hpp"
#include "seed/mt19937.hpp"
#include "seed/sha1_kernels.hpp"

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
    // MT19937 output.
    SeedLookahead(const SearchRequest& request, std::span<const uint32_t> keys, int lastMtOutput);

    // Starts at the first point of the day `day` (date and weekday); work made
    // for the previous day is dropped.
    void startDay(const SeedPoint& day);

    struct Seed {
        uint64_t seed;
        const MtState& mt;  // valid until the next call of next()
        uint32_t key;       // the point the seed belongs to
        int64_t timer0;
    };

    // The seed of the walk's next point: the next Timer0 value of the current
    // combination, or the first of the next one. The Timer0 range must not be
    // empty, and the day must have a point left.
    Seed next() {
        if (taken_ == made_) makeBatch();
        TARN_CHECK(taken_ < made_);
        const std::size_t i = taken_++;
        return {seeds_[i], mt_[i & mtIndexMask_], keys_[i], timer0s_[i]};
    }

private:
    void makeBatch();
    // Moves on to the next combination of the day; false after the last.
    bool nextCombination();

    const int64_t timer0Min_, timer0Max_;
    const int lastMtOutput_;
    const std::array<int32_t, 6> time_;
    std::span<const uint32_t> allowedKeys_;
    SeedMessage message_;
    CombinationWalk walk_;
    // The combination being laid into lanes and its next Timer0 value.
    SeedPoint point_;
    uint32_t word9_ = 0, word12_ = 0;
    int64_t timer0_;

    // The current batch: lane words, the point of each lane, its seed and state.
    std::array<uint32_t, kBatch> word5s_{}, word9s_{}, word12s_{};
    std::array<uint32_t, kBatch> keys_{};
    std::array<int64_t, kBatch> timer0s_{};
    std::array<uint64_t, kBatch> seeds_{};
    // kBatch states when the mode reads MT19937, else one unprepared state
    // that every lane points at (128 states are 84 KB to fault in and zero).
    std::vector<MtState> mt_;
    std::size_t mtIndexMask_;
    std::size_t made_ = 0, taken_ = 0;
};

}  // namespace tarn
