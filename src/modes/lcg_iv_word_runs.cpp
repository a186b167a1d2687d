/*
 * Lays out the word positions a search needs as one or two runs in a single buffer, then refills
 * that buffer for each seed. The constructor fixes the layout and each run's jump once, so fill
 * only applies the jumps and overwrites the words. Call fill before reading, since until then the
 * buffer holds zeros.
 */
#include "modes/lcg_iv_word_runs.hpp"

#include <algorithm>

#include "seed/checked_access.hpp"

namespace tarn {
namespace {

// Runs closer than this are filled as one: the words in between cost less
// than a second run's start.
constexpr int64_t kJoinGap = 64;

}  // namespace

LcgIvWordRuns::LcgIvWordRuns(int64_t first, int64_t last, int64_t natureOffset, int lastIvOffset) {
    const int64_t ivFirst = first, ivLast = last + lastIvOffset;
    const int64_t natureFirst = first + natureOffset, natureLast = last + natureOffset;
    const auto run = [](int64_t from, int64_t to, std::size_t at) {
        return Run{from, at, static_cast<std::size_t>(to - from + 1), LcgJump::steps(static_cast<uint64_t>(from))};
    };
    // With first 0, last 9 and lastIvOffset 5, natureOffset 50 gives one run 0 to 59 and natureAt_
    // 50; natureOffset 100 gives runs 0 to 14 and 100 to 109, natureAt_ 15.
    if (natureFirst <= ivLast + kJoinGap && natureLast + kJoinGap >= ivFirst) {
        const int64_t from = std::min(ivFirst, natureFirst);
        runs_[0] = run(from, std::max(ivLast, natureLast), 0);
        runCount_ = 1;
        ivAt_ = static_cast<std::size_t>(ivFirst - from);
        natureAt_ = static_cast<std::size_t>(natureFirst - from);
    } else {
        runs_[0] = run(ivFirst, ivLast, 0);
        runs_[1] = run(natureFirst, natureLast, runs_[0].count);
        runCount_ = 2;
        ivAt_ = 0;
        natureAt_ = runs_[0].count;
    }
    std::size_t total = 0;
    for (int r = 0; r < runCount_; ++r) total += runs_[r].count;
    words_.resize(total);
}

void LcgIvWordRuns::fill(uint64_t seed) {
    for (int r = 0; r < runCount_; ++r) fillRun(runs_[r], seed);
}

void LcgIvWordRuns::fillRun(const Run& run, uint64_t seed) {
    fill_(run.jump.apply(seed), words_.data() + run.at, run.count, 0);
}

uint32_t LcgIvWordRuns::u(int64_t i) const {
    for (int r = 0; r < runCount_; ++r) {
        const Run& run = runs_[r];
        // The lower bound is tested first, so the difference is never negative.
        if (i >= run.first && i - run.first < static_cast<int64_t>(run.count))
            return words_[run.at + static_cast<std::size_t>(i - run.first)];
    }
    TARN_CHECK(false);
    return 0;
}

}  // namespace tarn
