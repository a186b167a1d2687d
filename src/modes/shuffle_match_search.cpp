// ShuffleMatchSearch: not built yet; examines nothing.
#include "modes/modes.hpp"

namespace tarn {
namespace {

class ShuffleMatchSearch final : public ModeFilter {
public:
    void examine(const SeedView&, HitOutput&) override {}
};

}  // namespace

std::unique_ptr<ModeFilter> makeShuffleMatchSearch(const SearchRequest&) { return std::make_unique<ShuffleMatchSearch>(); }

}  // namespace tarn
