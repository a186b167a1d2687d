/*
 * Builds the filter for the request's mode and keeps it alive until runSearch, which borrows it,
 * returns.
 */
#include "modes/mode_search.hpp"

#include "modes/modes.hpp"
#include "search/driver.hpp"

namespace tarn {

void runModeSearch(const SearchRequest& request, const CallerCells& cells, LineSink& sink, const SieveUse& sieve) {
    const std::unique_ptr<ModeFilter> filter = makeModeFilter(request);
    runSearch(request, *filter, cells, sink, sieve);
}

}  // namespace tarn
