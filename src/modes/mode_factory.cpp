/*
 * Maps the request's mode to the factory that builds its filter, and passes the caller ownership
 * of the result.
 */
#include "modes/modes.hpp"
#include "search/request.hpp"

namespace tarn {

std::unique_ptr<ModeFilter> makeModeFilter(const SearchRequest& request) {
    switch (request.mode()) {
        case SearchMode::IvSearch: return makeIvSearch(request);
        case SearchMode::IvPidSearch: return makeIvPidSearch(request);
        case SearchMode::WindowSearch: return makeWindowSearch(request);
        case SearchMode::PatternSearch: return makePatternSearch(request);
        case SearchMode::ShuffleMatchSearch: return makeShuffleMatchSearch(request);
        case SearchMode::LcgIvNatureSearch: return makeLcgIvNatureSearch(request);
        case SearchMode::InheritanceSearch: return makeInheritanceSearch(request);
    }
    // Reached when the mode equals none of the cases, as a cast integer can; such a request runs
    // as an IvSearch.
    return makeIvSearch(request);
}

}  // namespace tarn
