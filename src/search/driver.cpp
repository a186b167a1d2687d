#include "search/driver.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "modes/mode_filter.hpp"
#include "search/calendar.hpp"
#include "search/key_walk.hpp"
#include "search/line_store.hpp"
#include "seed/advance_table.hpp"
#include "seed/message.hpp"
#include "seed/mt19937.hpp"
#include "seed/sha1_dispatch.hpp"

namespace tarn {
namespace {

// Seeds of one key combination are made, and their MT19937 states prepared,
// in batches of this many Timer0 values: a multiple of every kernel's lanes
// (1, 4 and 8), so only the last batch of a key combination runs short.
constexpr std::size_t kSeedBatch = 64;

// Entries past what the fills reach are never read, so a huge advanceMax or
// ivFrameMax does not reserve storage beyond this.
constexpr int64_t kTableSizingLimit = 1 << 16;

std::size_t tableCapacity(const SearchRequest& r) {
    int64_t capacity = 3000;
    capacity = std::max<int64_t>(capacity, std::min<int64_t>(r.advanceMax, kTableSizingLimit));
    capacity = std::max<int64_t>(capacity, std::min<int64_t>(r.ivFrameMax, kTableSizingLimit));
    return static_cast<std::size_t>(capacity);
}

// The last table position filled for every seed (-1: no fill).
int64_t fillExtent(const SearchRequest& r) {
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

class SearchWalk {
public:
    SearchWalk(const SearchRequest& request, const CallerCells& cells, LineSink& sink)
        : request_(request),
          cells_(cells),
          sink_(sink),
          filter_(makeModeFilter(request)),
          table_(tableCapacity(request)),
          message_(request),
          output_(store_, request.keySearch),
          fillExtent_(fillExtent(request)),
          lastMtOutput_(filter_->lastMtOutput()),
          noPmBit_((request.noPmBit & 0xFF) != 0) {
        const int64_t timer0Count = static_cast<int64_t>(request.timer0Max) - request.timer0Min + 2;
        store_.reserve(static_cast<std::size_t>(std::clamp<int64_t>(timer0Count, 0, 4096)));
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
        SeedPoint point;
        point.year = date.year;
        point.month = date.month;
        point.day = date.day;
        point.weekday = weekdayOf(date);
        const auto& t = request_.timeRange;
        // 64-bit counters: a range may end at the top of the 32-bit range.
        for (int64_t hour = t[0]; hour <= t[3]; ++hour) {
            for (int64_t minute = t[1]; minute <= t[4]; ++minute) {
                for (int64_t second = t[2]; second <= t[5]; ++second) {
                    point.hour = static_cast<int32_t>(hour);
                    point.minute = static_cast<int32_t>(minute);
                    point.second = static_cast<int32_t>(second);
                    if (!walkKeys(point, date)) return false;
                }
            }
        }
        return true;
    }

    bool walkKeys(SeedPoint& point, const WalkDate& date) {
        const uint32_t keyStart = request_.keySearch ? 0 : kNoKeyHeld;
        for (uint32_t key = keyStart; key <= kNoKeyHeld; ++key) {
            if (!keyAllowed(request_.keyRules, request_.keySearch, key)) continue;
            if (!cells_.continueRequested()) return false;
            if (linesWritten_ > linesReported_) reportProgress(date);
            point.key = key;
            searchKeyCombination(point);
        }
        return true;
    }

    void searchKeyCombination(const SeedPoint& point) {
        message_.setPoint(point, noPmBit_);
        output_.setKey(point.key);
        store_.clear();
        // 64-bit: a Timer0 range may hold 2^32 values, all of them hits.
        int64_t timer0WithHits = 0;
        std::array<uint64_t, kSeedBatch> seeds;
        const int64_t last = request_.timer0Max;
        for (int64_t first = request_.timer0Min; first <= last; first += kSeedBatch) {
            const auto count = static_cast<std::size_t>(std::min<int64_t>(kSeedBatch, last - first + 1));
            makeInitialSeeds(message_, static_cast<uint32_t>(first), count, seeds.data());
            if (lastMtOutput_ >= 0) prepareMtStates(seeds.data(), count, lastMtOutput_, mt_.data());
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t before = store_.size();
                examineSeed(seeds[i], mt_[i], point, static_cast<int32_t>(first + static_cast<int64_t>(i)));
                if (store_.size() > before) ++timer0WithHits;
            }
        }
        flushLines(timer0WithHits);
    }

    void examineSeed(uint64_t seed, const MtState& mt, const SeedPoint& point, int32_t timer0) {
        if (fillExtent_ >= 0) table_.fill(seed, fillExtent_);
        filter_->examine(SeedView{seed, table_, mt, point, timer0}, output_);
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
    std::unique_ptr<ModeFilter> filter_;
    AdvanceTable table_;
    // The MT19937 states of one batch of seeds, prepared together.
    std::array<MtState, kSeedBatch> mt_;
    SeedMessage message_;
    LineStore store_;
    HitOutput output_;
    int64_t fillExtent_;
    int lastMtOutput_;
    bool noPmBit_;
    int32_t linesWritten_ = 0;
    int32_t linesReported_ = 0;
};

}  // namespace

void runSearch(const SearchRequest& request, const CallerCells& cells, LineSink& sink) {
    // The MtStates of a batch are 160 KB and the line builders 1 KB each: the
    // walk lives on the heap, not on the caller's stack.
    auto walk = std::make_unique<SearchWalk>(request, cells, sink);
    walk->run();
}

}  // namespace tarn
