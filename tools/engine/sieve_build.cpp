#include "engine/sieve_build.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include "modes/iv_seed_sieve.hpp"

namespace tarn_cli {
namespace {

using Clock = std::chrono::steady_clock;

// Threads take words in pieces of at most 2^14 words (a million seeds, some
// tens of milliseconds), so a stop is seen at once and threads finish
// together; a small range is cut finer to keep every thread busy.
std::size_t pieceFor(std::size_t words, int threads) {
    const std::size_t even = words / (static_cast<std::size_t>(threads) * 8);
    return std::clamp<std::size_t>(even, 64, std::size_t{1} << 14);
}

// Builds words [first, first + count) on `threads` threads; `watch`, when
// given, is called on the calling thread about ten times a second with the
// words built so far and returns false to stop. False when stopped.
using Watch = std::function<bool(std::size_t)>;
bool buildRange(const tarn::SearchRequest& request, tarn::SeedSieve& sieve, int threads, std::size_t first,
                std::size_t count, const Watch& watch) {
    threads = std::max(threads, 1);
    const std::size_t piece = pieceFor(count, threads);
    std::atomic<std::size_t> next{0}, built{0};
    std::atomic<bool> stop{false};
    std::exception_ptr error;
    std::atomic_flag errorTaken;
    auto work = [&] {
        try {
            for (std::size_t at; !stop.load(std::memory_order_relaxed) && (at = next.fetch_add(piece)) < count;) {
                const std::size_t n = std::min(piece, count - at);
                tarn::buildIvSeedSieve(request, sieve, first + at, n);
                built.fetch_add(n, std::memory_order_relaxed);
            }
        } catch (...) {
            if (!errorTaken.test_and_set()) error = std::current_exception();
            stop.store(true);
        }
    };
    std::vector<std::thread> pool;
    try {
        for (int t = 0; t < threads; ++t) pool.emplace_back(work);
    } catch (...) {  // no thread to be had: those started stop and are joined
        stop.store(true);
        for (auto& t : pool) t.join();
        throw;
    }
    while (watch && built.load() < count && !stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!watch(built.load())) stop.store(true);
    }
    for (auto& t : pool) t.join();
    if (error) std::rethrow_exception(error);
    return built.load() == count;
}

}  // namespace

bool buildSieve(const tarn::SearchRequest& request, tarn::SeedSieve& sieve, int threads, const SieveBuildHooks& hooks) {
    constexpr std::size_t total = tarn::SeedSieve::kWords;
    const bool whole = buildRange(request, sieve, threads, 0, total, [&](std::size_t built) {
        if (hooks.progress) hooks.progress(static_cast<double>(built) / static_cast<double>(total));
        return !(hooks.stopNow && hooks.stopNow());
    });
    if (whole && hooks.progress) hooks.progress(1.0);
    return whole;
}

double timeSieveSlice(const tarn::SearchRequest& request, tarn::SeedSieve& sieve, int threads, std::size_t words) {
    words = std::min(words, tarn::SeedSieve::kWords);
    const auto start = Clock::now();
    buildRange(request, sieve, threads, (tarn::SeedSieve::kWords - words) / 2, words, nullptr);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace tarn_cli
