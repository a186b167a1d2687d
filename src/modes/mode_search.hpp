// A whole search: the walk of src/search/ with the filter of the request's
// mode. The C entry point, tarn and the tests run searches through it.
#pragma once

#include "search/caller_cells.hpp"
#include "search/line_sink.hpp"
#include "search/request.hpp"

namespace tarn {

// runSearch with makeModeFilter(request); may throw std::bad_alloc.
void runModeSearch(const SearchRequest& request, const CallerCells& cells, LineSink& sink);

}  // namespace tarn
