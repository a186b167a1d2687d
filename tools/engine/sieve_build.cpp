#include "engine/sieve_build.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include "modes/iv_seed_sieve.hpp"

namespace tarn_engine {
namespace {

using Clock = std::chrono::steady_clock;

// Does work(first, count) over [0, total) in pieces on `threads` threads;
// `watch`, when given, is called on the calling thread about ten times a
// second with the amount done and returns false to stop. False when
// stopped.
using Work = std::function<void(std::size_t, std::size_t)>;
using Watch = std::function<bool(std::size_t)>;
bool runPieces(int threads, std::size_t total, std::size_t piece, const Work& work, const Watch& watch) {
    threads = std::max(threads, 1);
    std::atomic<std::size_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    std::exception_ptr error;
    std::atomic_flag errorTaken;
    auto worker = [&] {
        try {
            for (std::size_t at; !stop.load(std::memory_order_relaxed) && (at = next.fetch_add(piece)) < total;) {
                const std::size_t n = std::min(piece, total - at);
                work(at, n);
                done.fetch_add(n, std::memory_order_relaxed);
            }
        } catch (...) {
            if (!errorTaken.test_and_set()) error = std::current_exception();
            stop.store(true);
        }
    };
    std::vector<std::thread> pool;
    try {
        for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
    } catch (...) {  // no thread to be had: those started stop and are joined
        stop.store(true);
        for (auto& t : pool) t.join();
        throw;
    }
    while (watch && done.load() < total && !stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!watch(done.load())) stop.store(true);
    }
    for (auto& t : pool) t.join();
    if (error) std::rethrow_exception(error);
    return done.load() == total;
}

// Threads take sieve words in pieces of at most 2^14 (a million seeds, some
// tens of milliseconds), so a stop is seen at once and threads finish
// together; a small range is cut finer to keep every thread busy. A piece
// is whole summary words (32 sieve words), so the summary can follow each
// piece.
std::size_t pieceFor(std::size_t words, int threads) {
    const std::size_t even = words / (static_cast<std::size_t>(std::max(threads, 1)) * 8);
    return std::clamp<std::size_t>(even, 32, std::size_t{1} << 14) / 32 * 32;
}

// Builds sieve words [first, first + count) and their summary; `first` and
// `count` are whole summary words.
bool buildRange(const tarn::SearchRequest& request, tarn::SeedSieve& sieve, int threads, std::size_t first,
                std::size_t count, const Watch& watch) {
    const auto work = [&](std::size_t at, std::size_t n) {
        tarn::buildIvSeedSieve(request, sieve, first + at, n);
        sieve.summarise((first + at) / 32, n / 32);
    };
    return runPieces(threads, count, pieceFor(count, threads), work, watch);
}

// The pieces of the whole build each thread builds for the timed slice.
constexpr std::size_t kSlicePiecesEach = 2;

}  // namespace

void zeroSieveStorage(std::span<uint64_t> storage, int threads) {
    constexpr std::size_t kPiece = std::size_t{1} << 18;  // 2 MB
    runPieces(threads, storage.size(), kPiece,
              [&](std::size_t at, std::size_t n) { std::fill_n(storage.data() + at, n, uint64_t{0}); }, nullptr);
}

bool buildSieve(const tarn::SearchRequest& request, tarn::SeedSieve& sieve, int threads, const SieveBuildHooks& hooks) {
    std::size_t total = tarn::SeedSieve::kWords;
    if (hooks.wordsBuilt != 0 && hooks.wordsBuilt < total) {
        total = hooks.wordsBuilt / 32 * 32;
        std::fill(sieve.words() + total, sieve.words() + tarn::SeedSieve::kWords, ~uint64_t{0});
        sieve.summarise(total / 32, tarn::SeedSieve::kSummaryWords - total / 32);
    }
    const bool whole = buildRange(request, sieve, threads, 0, total, [&](std::size_t built) {
        if (hooks.progress) hooks.progress(static_cast<double>(built) / static_cast<double>(total));
        return !(hooks.stopNow && hooks.stopNow());
    });
    if (whole && hooks.progress) hooks.progress(1.0);
    return whole;
}

std::size_t sieveBuildPieceWords(int threads) { return pieceFor(tarn::SeedSieve::kWords, threads); }

std::size_t sieveSliceWords(int threads) {
    const std::size_t each = sieveBuildPieceWords(threads) * kSlicePiecesEach;
    const std::size_t pool = static_cast<std::size_t>(std::max(threads, 1));
    return std::min(tarn::SeedSieve::kWords / each, pool) * each;
}

SieveSlice timeSieveSlice(const tarn::SearchRequest& request, tarn::SeedSieve& sieve, int threads) {
    const std::size_t words = sieveSliceWords(threads);
    const std::size_t first = (tarn::SeedSieve::kWords - words) / 2 / 32 * 32;
    // Each piece is timed where it runs: the threads' starting and joining
    // and a thread waiting on the last piece are no part of the build's
    // rate (in the whole build they are a few of its thousands of pieces).
    std::atomic<int64_t> busyNanoseconds{0};
    const auto work = [&](std::size_t at, std::size_t n) {
        const auto start = Clock::now();
        tarn::buildIvSeedSieve(request, sieve, first + at, n);
        sieve.summarise((first + at) / 32, n / 32);
        busyNanoseconds.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    };
    runPieces(threads, words, sieveBuildPieceWords(threads), work, nullptr);
    SieveSlice slice;
    const double busySeconds = static_cast<double>(busyNanoseconds.load()) * 1e-9;
    slice.buildSeconds = busySeconds / static_cast<double>(std::max(threads, 1)) *
                         static_cast<double>(tarn::SeedSieve::kWords) / static_cast<double>(words);
    slice.firstSummaryWord = first / 32;
    slice.summaryWords = words / 32;
    uint64_t set = 0;
    for (std::size_t c = 0; c < slice.summaryWords; ++c)
        set += static_cast<uint64_t>(std::popcount(sieve.summaryWords()[slice.firstSummaryWord + c]));
    slice.summaryDensity = static_cast<double>(set) / (64.0 * static_cast<double>(slice.summaryWords));
    return slice;
}

void setSummaryLikeSlice(tarn::SeedSieve& sieve, const SieveSlice& slice, int threads) {
    // Each bit from one random byte against the density in 256ths.
    const auto threshold = static_cast<uint64_t>(std::lround(slice.summaryDensity * 256.0));
    if (threshold == 0) return;
    const auto work = [&](std::size_t at, std::size_t n) {
        uint64_t state = 0x9E3779B97F4A7C15u * (at + 1);  // splitmix64, a stream per piece
        for (std::size_t c = at; c < at + n; ++c) {
            if (c >= slice.firstSummaryWord && c < slice.firstSummaryWord + slice.summaryWords) continue;
            uint64_t bits = 0;
            for (int part = 0; part < 8; ++part) {
                uint64_t z = (state += 0x9E3779B97F4A7C15u);
                z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
                z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
                z ^= z >> 31;
                for (int b = 0; b < 8; ++b) bits |= static_cast<uint64_t>(((z >> (8 * b)) & 0xFF) < threshold) << (8 * part + b);
            }
            sieve.summaryWords()[c] |= bits;
        }
    };
    runPieces(threads, tarn::SeedSieve::kSummaryWords, std::size_t{1} << 14, work, nullptr);
}

}  // namespace tarn_engine
