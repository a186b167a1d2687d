// InheritanceSearch: not built yet; examines nothing.
#include "modes/modes.hpp"

namespace tarn {
namespace {

class InheritanceSearch final : public ModeFilter {
public:
    void examine(const SeedView&, HitOutput&) override {}
};

}  // namespace

std::unique_ptr<ModeFilter> makeInheritanceSearch(const SearchRequest&) { return std::make_unique<InheritanceSearch>(); }

}  // namespace tarn
