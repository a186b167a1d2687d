#include "search/request.hpp"

namespace tarn {

// Each decision takes the first flag that is on, in its own order; outside
// the one-flag contract the three may therefore disagree.
SearchMode SearchRequest::mode() const {
    if (windowMode) return SearchMode::WindowSearch;
    if (shuffleMode) return SearchMode::ShuffleMatchSearch;
    if (patternMode) return SearchMode::PatternSearch;
    if (lcgIvMode) return SearchMode::LcgIvNatureSearch;
    if (inheritanceMode) return SearchMode::InheritanceSearch;
    if (ivPidMode) return SearchMode::IvPidSearch;
    return SearchMode::IvSearch;
}

int SearchRequest::headerNumber() const {
    if (windowMode) return 1;
    if (lcgIvMode) return 2;
    if (patternMode) return 1;
    if (shuffleMode) return 3;
    if (inheritanceMode) return 4;
    if (ivPidMode) return 5;
    return 6;
}

TableFill SearchRequest::tableFill() const {
    if (inheritanceMode || ivPidMode || patternMode || shuffleMode || windowMode) return TableFill::Standard;
    if (lcgIvMode) return TableFill::Nature;
    return TableFill::None;
}

}  // namespace tarn
