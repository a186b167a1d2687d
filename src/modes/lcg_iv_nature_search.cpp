// LcgIvNatureSearch: not built yet; examines nothing.
#include "modes/modes.hpp"

namespace tarn {
namespace {

class LcgIvNatureSearch final : public ModeFilter {
public:
    void examine(const SeedView&, HitOutput&) override {}
};

}  // namespace

std::unique_ptr<ModeFilter> makeLcgIvNatureSearch(const SearchRequest&) { return std::make_unique<LcgIvNatureSearch>(); }

}  // namespace tarn
