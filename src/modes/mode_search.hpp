// A whole search: the walk of src/search/ with the filter of the request's
// mode. The C entry point, tarn and the tests run searches through it.
#pragma once

#include "search/caller_cells.hpp"
#include "search/line_sink.hpp"
#include "search/request.hpp"
#include "search/seed_sieve.hpp"

namespace tarn {

// runSearch with makeModeFilter(request); may throw std::bad_alloc.
// A sieve to skip by must come from buildIvSeedSieve for this request (or
// have at least its bits set); it is ignored where sieveApplies is false.
void runModeSearch(const SearchRequest& request, const CallerCells& cells, LineSink& sink, const SieveUse& sieve = {});

}  // namespace tarn
