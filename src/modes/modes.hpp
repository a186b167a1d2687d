// Factories of the seven search modes, one source each.
#pragma once

#include <memory>

#include "modes/mode_filter.hpp"

namespace tarn {

std::unique_ptr<ModeFilter> makeIvSearch(const SearchRequest& request);
std::unique_ptr<ModeFilter> makeIvPidSearch(const SearchRequest& request);
std::unique_ptr<ModeFilter> makeWindowSearch(const SearchRequest& request);
std::unique_ptr<ModeFilter> makePatternSearch(const SearchRequest& request);
std::unique_ptr<ModeFilter> makeShuffleMatchSearch(const SearchRequest& request);
std::unique_ptr<ModeFilter> makeLcgIvNatureSearch(const SearchRequest& request);
std::unique_ptr<ModeFilter> makeInheritanceSearch(const SearchRequest& request);

}  // namespace tarn
