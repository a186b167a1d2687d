// WindowSearch: not built yet; examines nothing.
#include "modes/modes.hpp"

namespace tarn {
namespace {

class WindowSearch final : public ModeFilter {
public:
    void examine(const SeedView&, HitOutput&) override {}
};

}  // namespace

std::unique_ptr<ModeFilter> makeWindowSearch(const SearchRequest&) { return std::make_unique<WindowSearch>(); }

}  // namespace tarn
