// Factories of the seven search modes, one source each, and of the mode a
// request selects.
#pragma once

#include <memory>

#include "search/mode_filter.hpp"

namespace tarn {

struct SearchRequest;

// The filter of the request's search mode, its constants taken once.
std::unique_ptr<ModeFilter> makeModeFilter(const SearchRequest& request);

std::unique_ptr<ModeFilter> makeIvSearch(const SearchRequest& request);
std::unique_ptr<ModeFilter> makeIvPidSearch(const SearchRequest& request);
std::unique_ptr<ModeFilter> makeWindowSearch(const SearchRequest& request);
std::unique_ptr<ModeFilter> makePatternSearch(const SearchRequest& request);
std::unique_ptr<ModeFilter> makeShuffleMatchSearch(const SearchRequest& request);
std::unique_ptr<ModeFilter> makeLcgIvNatureSearch(const SearchRequest& request);
std::unique_ptr<ModeFilter> makeInheritanceSearch(const SearchRequest& request);

}  // namespace tarn
