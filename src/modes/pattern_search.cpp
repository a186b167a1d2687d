// PatternSearch: not built yet; examines nothing.
#include "modes/modes.hpp"

namespace tarn {
namespace {

class PatternSearch final : public ModeFilter {
public:
    void examine(const SeedView&, HitOutput&) override {}
};

}  // namespace

std::unique_ptr<ModeFilter> makePatternSearch(const SearchRequest&) { return std::make_unique<PatternSearch>(); }

}  // namespace tarn
