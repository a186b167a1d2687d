// ShuffleMatchSearch: every matching position that ends a run of runLength + 1
// matching positions gives one line under header 3, naming the first and the
// last position of that run.
#include <cstring>
#include <vector>

#include "modes/record_columns.hpp"
#include "modes/match_run.hpp"
#include "modes/modes.hpp"
#include "modes/position_range.hpp"
#include "modes/position_words.hpp"
#include "modes/shuffle_matches.hpp"

namespace tarn {
namespace {

// The index of the first flag that is set, `count` when none is: eight flags
// a step. Not std::memchr: the DLL takes it from msvcrt, whose memchr (under
// Wine at least) walks byte by byte and took 40 ns a seed there, more than
// the rest of the search's scalar work.
inline std::size_t firstSet(const uint8_t* flags, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, flags + i, sizeof eight);
        if (eight != 0) break;
    }
    while (i < count && flags[i] == 0) ++i;
    return i;
}

class ShuffleMatchSearch final : public ModeFilter {
public:
    explicit ShuffleMatchSearch(const SearchRequest& r)
        : wanted_(r.wantedDraws),
          run_(r.runLength),
          range_(positionRange(r)),
          words_(range_, kDrawCount - 1),
          matches_(activeShuffleMatches()),
          flags_(range_.empty() ? 0 : static_cast<std::size_t>(range_.last - range_.first + 1)) {}

    void examine(const SeedView& s, HitOutput& out) override {
        if (range_.empty()) return;
        // Only the words the draws read, made from the seed: the seed's
        // table is never filled for this mode.
        words_.make(s.seed);
        matches_(words_.data(), range_.first, range_.last, wanted_, flags_.data());
        // Most seeds match nowhere; a run starts at the first match at the
        // earliest, as every miss before it would restart the count anyway.
        const std::size_t firstMatch = firstSet(flags_.data(), flags_.size());
        if (firstMatch == flags_.size()) return;
        run_.restart();
        const auto from = static_cast<int32_t>(firstMatch);
        for (int32_t p = range_.first + from; p <= range_.last; ++p) {
            if (!run_.next(flags_[static_cast<std::size_t>(p - range_.first)] != 0)) continue;
            const SeedPoint& pt = s.point;
            startPointColumns(line_, pt, s.timer0).appendChar(',').appendDecimal(int64_t{p} - run_.runLength());
            line_.appendChar(',').appendDecimal(p).appendChar(',');
            appendSeedColumn(line_, s.seed);
            out.emit(line_);
        }
    }

private:
    WantedNumbers wanted_;
    MatchRun run_;
    PositionRange range_;
    PositionWords words_;
    ShuffleMatchKernel matches_;
    std::vector<uint8_t> flags_;  // match flags of the range, reused for every seed
    LineBuilder line_;
};

}  // namespace

std::unique_ptr<ModeFilter> makeShuffleMatchSearch(const SearchRequest& request) {
    return std::make_unique<ShuffleMatchSearch>(request);
}

}  // namespace tarn
