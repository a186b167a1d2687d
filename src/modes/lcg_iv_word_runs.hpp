// The words LcgIvNatureSearch reads for one seed, and only those: the run of
// individual-value (and personality) words of the positions examined, and
// the run of their nature words, each filled from the seed jumped straight
// to its first position. Runs that overlap or lie close are filled as one;
// a nature word far out costs neither the positions in between nor memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "seed/lcg.hpp"
#include "seed/lcg_fill.hpp"

namespace tarn {

class LcgIvWordRuns {
public:
    // Positions first to last (first <= last, first + natureOffset >= 0);
    // each reads its words up to p + lastIvOffset and U(p + natureOffset).
    LcgIvWordRuns(int64_t first, int64_t last, int64_t natureOffset, int lastIvOffset);

    void fill(uint64_t seed);

    // U(first + i + k) at ivWords()[i + k]; U(first + i + natureOffset) at natureWords()[i].
    const uint32_t* ivWords() const { return words_.data() + ivAt_; }
    const uint32_t* natureWords() const { return words_.data() + natureAt_; }

    // U(i), for a position i that one of the runs holds.
    uint32_t u(int64_t i) const;

private:
    struct Run {
        int64_t first;  // position of the run's first word
        std::size_t at;  // its index in words_
        std::size_t count;
        LcgJump jump;  // from the seed to position `first`
    };
    void fillRun(const Run& run, uint64_t seed);

    Run runs_[2]{};
    int runCount_ = 0;
    std::size_t ivAt_ = 0;
    std::size_t natureAt_ = 0;
    std::vector<uint32_t> words_;
    LcgUpperFill fill_ = activeLcgUpperFill();  // upper words only, no states
};

}  // namespace tarn
