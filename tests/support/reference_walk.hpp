// The plain walk of a search, for tests that check the driver against it:
// one seed at a time through makeInitialSeed (initial_seed.hpp), the full MT19937 outputs and
// table, every line kept, and the flush rule applied per key combination.
#pragma once

#include <string>
#include <vector>

#include "modes/modes.hpp"
#include "search/calendar.hpp"
#include "search/key_walk.hpp"
#include "search/line_store.hpp"
#include "search/request.hpp"
#include "seed/advance_table.hpp"
#include "seed/message.hpp"
#include "seed/mt19937.hpp"
#include "support/initial_seed.hpp"

namespace tarn::testing {

// One flush: its lines and the result count the cells held meanwhile.
struct ReferenceFlush {
    std::vector<std::string> lines;
    int32_t reportedCount;
    bool operator==(const ReferenceFlush&) const = default;
};

struct ReferenceOutcome {
    std::vector<ReferenceFlush> flushes;
    int32_t count, year, month, day;  // the cells after the call
    bool operator==(const ReferenceOutcome&) const = default;

    std::vector<std::string> lines() const {
        std::vector<std::string> all;
        for (const ReferenceFlush& f : flushes) all.insert(all.end(), f.lines.begin(), f.lines.end());
        return all;
    }
};

// Stops as a cleared stop cell would after `stopAfterFlushes` flushes (-1:
// never). Only for requests with small ranges: its loops are plain ints.
inline ReferenceOutcome referenceWalk(const SearchRequest& r, int stopAfterFlushes = -1) {
    auto filter = makeModeFilter(r);
    AdvanceTable table(3000);
    MtState mt;
    LineStore store;
    HitOutput out(store, r.keySearch);
    ReferenceOutcome o{};
    int32_t written = 0;
    const auto report = [&](const WalkDate& d) { o.count = written, o.year = d.year, o.month = d.month, o.day = d.day; };
    WalkDate date{r.dateRange[0], r.dateRange[1], r.dateRange[2]};
    const WalkDate end{r.dateRange[3], r.dateRange[4], r.dateRange[5]};
    do {
        report(date);
        SeedPoint p{date.year, date.month, date.day, weekdayOf(date), 0, 0, 0, 1023};
        const auto& t = r.timeRange;
        for (p.hour = t[0]; p.hour <= t[3]; ++p.hour)
            for (p.minute = t[1]; p.minute <= t[4]; ++p.minute)
                for (p.second = t[2]; p.second <= t[5]; ++p.second)
                    for (uint32_t key = r.keySearch ? 0 : 1023; key <= 1023; ++key) {
                        if (!keyAllowed(r.keyRules, r.keySearch, key)) continue;
                        if (static_cast<int>(o.flushes.size()) == stopAfterFlushes) return o;
                        if (written > o.count) report(date);
                        p.key = key;
                        out.setKey(key);
                        store.clear();
                        int64_t timer0WithHits = 0;
                        for (int64_t timer0 = r.timer0Min; timer0 <= r.timer0Max; ++timer0) {
                            const std::size_t before = store.size();
                            const uint64_t seed = makeInitialSeed(r, p, static_cast<uint32_t>(timer0));
                            if (filter->lastMtOutput() >= 0) mt.prepare(static_cast<uint32_t>(seed >> 32), 623);
                            table.fill(seed, 2830);
                            filter->examine(SeedView{seed, table, mt, p, static_cast<int32_t>(timer0)}, out);
                            if (store.size() > before) ++timer0WithHits;
                        }
                        if (timer0WithHits >= r.minTimer0Hits && store.size() > 0) {
                            ReferenceFlush f{{}, o.count};
                            for (std::size_t i = 0; i < store.size(); ++i) f.lines.emplace_back(store.line(i));
                            written += static_cast<int32_t>(store.size());
                            o.flushes.push_back(f);
                        }
                    }
    } while (nextDay(date) && !isAfter(date, end));
    return o;
}

}  // namespace tarn::testing
