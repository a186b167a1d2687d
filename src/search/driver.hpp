// The walk of one search: days, times, key combinations and Timer0 values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "search/caller_cells.hpp"
#include "search/line_sink.hpp"
#include "search/mode_filter.hpp"
#include "search/request.hpp"
#include "search/seed_sieve.hpp"

namespace tarn {

// Runs the whole search of `request`, handing every seed to `filter` (made
// for this request), the lines of every key combination that passes the
// flush rule to `sink`, and reporting progress into `cells`. Reentrant: every
// buffer belongs to this call and to the filter, so searches with filters of
// their own may run at once on several threads. May throw std::bad_alloc.
// A sieve to skip by is used only when the filter's lines depend on the
// MT19937 stream alone (ModeFilter::judgesMtOnly()); it must then have the
// bit of every seed that gives a line set.
void runSearch(const SearchRequest& request, ModeFilter& filter, const CallerCells& cells, LineSink& sink,
               const SieveUse& sieve = {});

// The table positions the walk allocates for a mode that reads the table,
// and the last position it fills for every seed (-1: no fill). Benchmarks
// that hand seeds to a filter themselves size and fill the table the same way.
std::size_t tableCapacity(const SearchRequest& request);
int64_t tableFillExtent(const SearchRequest& request, const ModeFilter& filter);

}  // namespace tarn
