#include "search/driver.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "search/calendar.hpp"
#include "search/combination_walk.hpp"
#include "search/key_walk.hpp"
#include "search/line_store.hpp"
#include "search/mode_filter.hpp"
#include "search/seed_lookahead.hpp"
#include "seed/advance_table.hpp"
#include "seed/checked_access.hpp"
#include "seed/message.hpp"
#include "seed/mt19937.hpp"

namespace tarn {
namespace {

// Entries past what the fills reach are never read, so a huge advanceMax or
// ivFrameMax does not reserve storage beyond this.
constexpr int64_t kTableSizingLimit = 1 << 16;

class SearchWalk {
public:
    SearchWalk(const SearchRequest& request, ModeFilter& filter, const CallerCells& cells, LineSink& sink,
               const SieveUse& sieve)
        : request_(request),
          cells_(cells),
          sink_(sink),
          filter_(filter),
          table_(filter.readsTable() ? tableCapacity(request) : 0),
          keys_(allowedKeys(request.keyRules, request.keySearch)),
          lookahead_(request, keys_, filter_.lastMtOutput(), filter.judgesMtOnly() ? sieve.skip : nullptr),
          output_(store_, request.keySearch),
          fillExtent_(tableFillExtent(request, filter)),
          timer0Count_(request.timer0Count()),
          markHits_(sieve.markHits) {
        store_.reserve(static_cast<std::size_t>(std::clamp<int64_t>(timer0Count_ + 1, 0, 4096)));
    }

    void run() {
        WalkDate date{request_.dateRange[0], request_.dateRange[1], request_.dateRange[2]};
        const WalkDate end{request_.dateRange[3], request_.dateRange[4], request_.dateRange[5]};
        do {
            reportProgress(date);
            if (!walkDay(date)) return;  // stopped by the caller
        } while (nextDay(date) && !isAfter(date, end));
    }

private:
    void reportProgress(const WalkDate& date) {
        cells_.report(linesWritten_, date.year, date.month, date.day);
        linesReported_ = linesWritten_;
    }

    // False when the caller asked the search to stop.
    bool walkDay(const WalkDate& date) {
        SeedPoint day;
        day.year = date.year;
        day.month = date.month;
        day.day = date.day;
        day.weekday = weekdayOf(date);
        lookahead_.startDay(day);
        CombinationWalk combinations(request_.timeRange, keys_, day);
        for (SeedPoint point; combinations.next(point);) {
            if (!cells_.continueRequested()) return false;
            if (linesWritten_ > linesReported_) reportProgress(date);
            // Combinations whose seeds the sieve rules out store nothing:
            // there is nothing to examine or flush.
            if (const uint64_t clear = lookahead_.clearCombinations(timer0Count_); clear > 0) {
                const uint64_t passed = 1 + combinations.skip(clear - 1);
                lookahead_.skipPoints(passed * static_cast<uint64_t>(timer0Count_));
                continue;
            }
            searchKeyCombination(point);
        }
        return true;
    }

    // The lookahead hands out the seeds of this combination's Timer0 values
    // in order, made in batches that reach into the combinations after it.
    void searchKeyCombination(const SeedPoint& point) {
        output_.setKey(point.key);
        store_.clear();
        // 64-bit: a Timer0 range may hold 2^32 values, all of them hits.
        int64_t timer0WithHits = 0;
        for (int64_t timer0 = request_.timer0Min; timer0 <= request_.timer0Max; ++timer0) {
            const SeedLookahead::Seed next = lookahead_.next();
            if (next.mt == nullptr) continue;
            const std::size_t before = store_.size();
            examineSeed(next.seed, *next.mt, point, static_cast<int32_t>(timer0));
            if (store_.size() == before) continue;
            ++timer0WithHits;
            if (markHits_ != nullptr) markHits_->markMayHit(next.seed);
        }
        flushLines(timer0WithHits);
    }

    void examineSeed(uint64_t seed, const MtState& mt, const SeedPoint& point, int32_t timer0) {
        filter_.examine(SeedView{seed, table_, mt, point, timer0, fillExtent_}, output_);
    }

    void flushLines(int64_t timer0WithHits) {
        const std::size_t stored = store_.size();
        if (timer0WithHits >= request_.minTimer0Hits && sink_.isOpen() && stored > 0) {
            sink_.writeLines(store_, stored);
            // The count saturates rather than wrap in a search of 2^31 lines.
            const int64_t total = static_cast<int64_t>(linesWritten_) + static_cast<int64_t>(stored);
            linesWritten_ = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
        }
        store_.clear();
    }

    const SearchRequest& request_;
    const CallerCells& cells_;
    LineSink& sink_;
    ModeFilter& filter_;
    AdvanceTable table_;  // sized only for a mode that reads it
    std::vector<uint32_t> keys_;  // the allowed combinations of every second
    SeedLookahead lookahead_;
    LineStore store_;
    HitOutput output_;
    int64_t fillExtent_;
    int64_t timer0Count_;
    SeedSieve* markHits_;
    int32_t linesWritten_ = 0;
    int32_t linesReported_ = 0;
};

}  // namespace

std::size_t tableCapacity(const SearchRequest& r) {
    int64_t capacity = 3000;
    capacity = std::max<int64_t>(capacity, std::min<int64_t>(r.advanceMax, kTableSizingLimit));
    capacity = std::max<int64_t>(capacity, std::min<int64_t>(r.ivFrameMax, kTableSizingLimit));
    return static_cast<std::size_t>(capacity);
}

// The last table position filled for every seed (-1: no fill).
int64_t tableFillExtent(const SearchRequest& r, const ModeFilter& filter) {
    if (!filter.readsTable()) return -1;
    const int64_t advanceMax = r.effectiveAdvanceMax();
    switch (r.tableFill()) {
        case TableFill::Standard: return advanceMax + 30;
        // The individual values and the personality value of the nature
        // search lie within advanceMax + 9; its nature words, which may lie
        // far beyond, are the mode's own to reach.
        case TableFill::Nature: return advanceMax + 9;
        case TableFill::None: break;
    }
    return -1;
}

void runSearch(const SearchRequest& request, ModeFilter& filter, const CallerCells& cells, LineSink& sink,
               const SieveUse& sieve) {
    // The lookahead's batch holds up to 168 KB of MtStates: the walk lives on
    // the heap, not on the caller's stack.
    auto walk = std::make_unique<SearchWalk>(request, filter, cells, sink, sieve);
    walk->run();
}

}  // namespace tarn
