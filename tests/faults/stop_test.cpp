// A stop at a random moment, from a watcher thread, leaves the result file
// with whole lines of finished key combinations only: a prefix of the lines
// of the unstopped search, cut at a key combination's end.
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "faults/process_support.hpp"

namespace tarn::faults {
namespace {

// 16 key combinations a second for 120 seconds, each with 2 Timer0 values of
// 3 hits: 6 lines to every combination.
constexpr std::size_t kLinesPerCombination = 6;

tarn_tools::TimecalcArgs longRequest() {
    tarn_tools::TimecalcArgs a = manyHitsRequest();
    a.keySearch = 1;
    a.keyRules = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    a.timeRange = {15, 4, 0, 15, 5, 59};
    return a;
}

std::vector<std::string> fullRun() {
    tarn_tools::TimecalcArgs a = longRequest();
    callTimecalc(a);
    return readResult().lines;
}

TEST(Concurrency, StopAtARandomMomentLeavesWholeLinesOfFinishedKeyCombinations) {
    ScratchDir dir;
    const auto started = std::chrono::steady_clock::now();
    const std::vector<std::string> full = fullRun();
    const auto fullTime = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(full.size(), 1 + 120 * 16 * kLinesPerCombination);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> delayNs(0, std::chrono::nanoseconds(fullTime).count());
    for (int trial = 0; trial < 24; ++trial) {
        tarn_tools::TimecalcArgs a = longRequest();
        const std::chrono::nanoseconds delay(trial == 0 ? 0 : delayNs(random));
        std::atomic<bool> searching{true};
        // The watcher reads the progress cells as a front end does, then
        // clears the stop cell at its random moment.
        std::thread watcher([&] {
            const auto stopAt = std::chrono::steady_clock::now() + delay;
            int32_t lastCount = 0;
            while (searching.load() && std::chrono::steady_clock::now() < stopAt) {
                if (std::atomic_ref<int32_t>(a.cells.progressOut).load(std::memory_order_acquire) == 1) {
                    const int32_t count = std::atomic_ref<int32_t>(a.cells.resultCountOut).load(std::memory_order_relaxed);
                    EXPECT_GE(count, lastCount);
                    lastCount = count;
                }
                std::this_thread::yield();
            }
            std::atomic_ref<int32_t>(a.cells.continueFlag).store(0, std::memory_order_release);
        });
        callTimecalc(a);
        searching.store(false);
        watcher.join();

        const ResultText r = readResult();
        SCOPED_TRACE("stop after " + std::to_string(delay.count()) + " ns");
        ASSERT_TRUE(r.exists);
        ASSERT_TRUE(r.whole);
        ASSERT_GE(r.lines.size(), 1u);
        const std::size_t records = r.lines.size() - 1;
        ASSERT_LE(r.lines.size(), full.size());
        EXPECT_EQ(records % kLinesPerCombination, 0u);
        for (std::size_t i = 0; i < r.lines.size(); ++i) ASSERT_EQ(r.lines[i], full[i]) << "line " << i;
        // The cells hold the last report, made before the last finished
        // combination wrote its lines.
        const auto unreported = static_cast<std::size_t>(records - static_cast<std::size_t>(a.cells.resultCountOut));
        EXPECT_TRUE(unreported == 0 || unreported == kLinesPerCombination) << unreported;
    }
}

}  // namespace
}  // namespace tarn::faults
