// The seed sieve on the typical key search: how long building it takes on
// every core (at the dispatch's level, and by the plain path at the same
// level), and the seeds per second of one thread with and without it
// over the same hours (taken in turns, best of three), the lines of both
// compared byte for byte. Prints a table.
//
//   tarn_seed_sieve_bench [threads] [first hour] [last hour]
//
// ROUNDS and BUILD_ROUNDS set the rounds (3 and 2), ONLY_SIEVE=1 runs the
// sieved searches alone, NOHUGE=1 asks for no huge pages.
// SIEVE_CACHE=FILE keeps the built sieve in FILE (528 MB) and reads it from
// there on later runs instead of building it, for profiling the lookups.
#include <sys/mman.h>

#include <chrono>
#include <span>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/timecalc_args.hpp"
#include "core_bridge/raw_arguments.hpp"
#include "modes/iv_seed_sieve.hpp"
#include "modes/iv_seed_sieve_lanes.hpp"
#include "modes/mode_search.hpp"
#include "request/request_file.hpp"
#include "search/key_walk.hpp"
#include "search/line_store.hpp"
#include "search/request_decode.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Appends a key-search section to the typical example's text, so every other setting stays as the
// example gives it. A failure ends the program, so a caller always gets a usable request.
tarn::SearchRequest typicalKeys(int firstHour, int lastHour) {
    for (const auto& e : tarn_request::exampleRequests()) {
        if (e.mode != std::string("typical")) continue;
        tarn_tools::TimecalcArgs args;
        std::string error;
        if (!tarn_request::readRequestToml(std::string(e.toml) + "\n[keys]\nsearch = true\n", args, error)) {
            std::fprintf(stderr, "typical: %s\n", error.c_str());
            std::exit(1);
        }
        // Set after the text is read, so it replaces the example's own times. Hours 15 and 15 give
        // 15:00:00 to 15:59:59, the whole hours that the seed count in main relies on.
        args.timeRange = {firstHour, 0, 0, lastHour, 59, 59};
        return tarn::decodeRequest(tarn_tools::rawArguments(args));
    }
    std::fprintf(stderr, "no typical example\n");
    std::exit(1);
}

// Keeps the full text of a search in memory, each line ended by CR LF, so that comparing two runs
// checks the lines' order and number as well as their content.
class CountingSink final : public tarn::LineSink {
public:
    std::string bytes;
    bool isOpen() const override { return true; }
    void writeLines(const tarn::LineStore& store, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) bytes.append(store.line(i)).append("\r\n");
    }
};

struct Run {
    double seconds;
    std::string bytes;
};

// The cells and the sink are local, so threads can call this at once without sharing either. The
// time includes the copying of lines into the sink.
Run searchOnce(const tarn::SearchRequest& r, const tarn::SieveUse& use) {
    int32_t cells[6] = {0, 0, 1, 0, 0, 0};
    const tarn::CallerCells view(&cells[0], &cells[1], &cells[2], &cells[3], &cells[4], &cells[5]);
    CountingSink sink;
    const auto start = Clock::now();
    tarn::runModeSearch(r, view, sink, use);
    // Braced initialisers run left to right, so the clock is read before the bytes are moved out.
    return {std::chrono::duration<double>(Clock::now() - start).count(), std::move(sink.bytes)};
}

// A missing or short file gives false, and the caller then builds the sieve. A short read may
// already have overwritten some of the words.
bool readSieve(const char* path, std::span<uint64_t> words) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    const bool whole = std::fread(words.data(), 8, words.size(), f) == words.size();
    std::fclose(f);
    return whole;
}

// The words go out raw, without a header. If the file can't be opened the run simply goes on, and
// the next one has to build again.
void writeSieve(const char* path, std::span<const uint64_t> words) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return;
    std::fwrite(words.data(), 8, words.size(), f);
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : static_cast<int>(std::thread::hardware_concurrency());
    const int firstHour = argc > 2 ? std::atoi(argv[2]) : 15;
    const int lastHour = argc > 3 ? std::atoi(argv[3]) : 15;
    const tarn::SearchRequest request = typicalKeys(firstHour, lastHour);

    const std::size_t bytes = tarn::SeedSieve::kStorageWords * 8;
    // Anonymous pages start zeroed and are supplied at first touch, so the first build to run also
    // pays for the page faults. Taking the best of several rounds keeps that cost out of the
    // figure.
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Asked for before anything touches the memory, so that the first faults can already bring in
    // huge pages. It is only advice, and the run works without it.
    if (!getenv("NOHUGE")) madvise(memory, bytes, MADV_HUGEPAGE);
    std::span<uint64_t> words(static_cast<uint64_t*>(memory), tarn::SeedSieve::kStorageWords);
    tarn::SeedSieve sieve(words);
    // The build of the dispatch and the plain path of prepared states, in
    // turns, best of two; the words of both compared.
    using Build = void (*)(const tarn::SearchRequest&, tarn::SeedSieve&, std::size_t, std::size_t);
    auto buildOnAllThreads = [&](Build how) {
        const auto start = Clock::now();
        std::vector<std::thread> pool;
        // Rounded up so that the slices cover every word. Ten words on 4 threads give slices of 3,
        // starting at 0, 3, 6 and 9, the last cut to 1; the clamps below give a thread past the
        // end a count of 0.
        const std::size_t slice = (tarn::SeedSieve::kWords + threads - 1) / threads;
        for (int t = 0; t < threads; ++t) {
            const std::size_t first = std::min(tarn::SeedSieve::kWords, slice * t);
            const std::size_t count = std::min(slice, tarn::SeedSieve::kWords - first);
            // The slice bounds are copied because they end with this loop pass; what is taken by
            // reference outlives the joins.
            pool.emplace_back([&, first, count] { how(request, sieve, first, count); });
        }
        // A barrier between the two phases: no summary slice starts until every thread has
        // finished its words.
        for (auto& t : pool) t.join();
        pool.clear();
        const std::size_t summarySlice = (tarn::SeedSieve::kSummaryWords + threads - 1) / threads;
        for (int t = 0; t < threads; ++t) {
            const std::size_t first = std::min(tarn::SeedSieve::kSummaryWords, summarySlice * t);
            const std::size_t count = std::min(summarySlice, tarn::SeedSieve::kSummaryWords - first);
            pool.emplace_back([&, first, count] { sieve.summarise(first, count); });
        }
        for (auto& t : pool) t.join();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    // Both builds write the same storage, so a digest stands in for a second copy of the words.
    // Each step is reversible for a given word (XOR, then an odd multiplier), so a change in a
    // single word always changes the result, and the order of words counts too.
    auto digest = [&] {
        uint64_t h = 0;
        for (uint64_t w : words.first(tarn::SeedSieve::kWords)) h = (h ^ w) * 0x9E3779B97F4A7C15ULL;
        return h;
    };
    double build = 1e300, plainBuild = 1e300;
    const char* cache = getenv("SIEVE_CACHE");
    const bool cached = cache != nullptr && readSieve(cache, words);
    for (int round = 0; !cached && round < (getenv("BUILD_ROUNDS") ? atoi(getenv("BUILD_ROUNDS")) : 2); ++round) {
        plainBuild = std::min(plainBuild, buildOnAllThreads(tarn::buildIvSeedSieveWithStates));
        const uint64_t plainDigest = digest();
        // Runs second in each round, so the words left for the searches and the cache file are
        // those of the dispatched build.
        build = std::min(build, buildOnAllThreads(tarn::buildIvSeedSieve));
        if (digest() != plainDigest) {
            std::fprintf(stderr, "the sieve's words differ from the plain path's\n");
            return 1;
        }
    }
    if (cache != nullptr && !cached) writeSieve(cache, words);
    uint64_t set = 0;
    // Each set bit is a seed that passes, out of 2^32, the divisor in the percentage below.
    for (uint64_t w : words.first(tarn::SeedSieve::kWords)) set += static_cast<uint64_t>(__builtin_popcountll(w));
    if (cached) std::printf("sieve read from %s\n", cache);
    else std::printf("sieve built on %d threads (%s) in %.2f s, the plain path of prepared states in %.2f s (ratio %.2f); "
                "%.3f %% of seeds pass\n",
                threads, tarn::dispatchName(tarn::activeCpu()), build, plainBuild, plainBuild / build,
                100.0 * static_cast<double>(set) / 4294967296.0);

    // Both ends of the hours and of Timer0 count, hence the + 1. One hour with 1024 key
    // combinations and 3 Timer0 values would be 3600 * 1024 * 3 = 11,059,200 seeds.
    const uint64_t seeds = static_cast<uint64_t>(lastHour - firstHour + 1) * 3600 *
                           tarn::allowedKeys(request.keyRules, request.keySearch).size() *
                           static_cast<uint64_t>(request.timer0Max - request.timer0Min + 1);
    double plain = 1e300, sieved = 1e300;
    for (int round = 0; round < (getenv("ROUNDS") ? atoi(getenv("ROUNDS")) : 3); ++round) {
        const Run a = getenv("ONLY_SIEVE") ? searchOnce(request, {.skip = &sieve}) : searchOnce(request, {});
        const Run b = searchOnce(request, {.skip = &sieve});
        // The sieve may only drop seeds that give no line, so its output has to match exactly.
        if (a.bytes != b.bytes) {
            std::fprintf(stderr, "the sieved search gave other bytes (%zu against %zu)\n", b.bytes.size(), a.bytes.size());
            return 1;
        }
        plain = std::min(plain, a.seconds);
        sieved = std::min(sieved, b.seconds);
    }
    std::printf("| one thread, hours %d-%d | M seeds/s |\n|---|---:|\n", firstHour, lastHour);
    std::printf("| without the sieve | %.1f |\n| with the sieve | %.1f |\n", static_cast<double>(seeds) / plain / 1e6,
                static_cast<double>(seeds) / sieved / 1e6);
    std::printf("ratio %.2f\n", plain / sieved);

    // Every thread at once, each on hours of its own: the sieve's words come
    // from memory, which all threads share.
    const int64_t perHour = static_cast<int64_t>(seeds) / (lastHour - firstHour + 1);
    // Thread t searches hour t % 24, so hours repeat beyond 24 threads. The clock stops after the
    // last join, so the slowest thread sets the rate.
    auto allThreads = [&](const tarn::SieveUse& use) {
        std::vector<std::thread> pool;
        const auto begin = Clock::now();
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                const tarn::SearchRequest hour = typicalKeys(t % 24, t % 24);
                searchOnce(hour, use);
            });
        }
        for (auto& t : pool) t.join();
        return static_cast<double>(perHour) * threads / std::chrono::duration<double>(Clock::now() - begin).count() / 1e6;
    };
    // These are rates, not times, so the best is the largest and the start is 0.
    double plainAll = 0, sievedAll = 0;
    for (int round = 0; round < 2; ++round) {
        if (!getenv("ONLY_SIEVE")) plainAll = std::max(plainAll, allThreads({}));
        sievedAll = std::max(sievedAll, allThreads({.skip = &sieve}));
    }
    std::printf("| %d threads, an hour each | M seeds/s |\n|---|---:|\n", threads);
    std::printf("| without the sieve | %.1f |\n| with the sieve | %.1f |\n", plainAll, sievedAll);
    // Rate over rate, where the one-thread ratio is time over time; in both, above 1 means the
    // sieve is faster.
    std::printf("ratio %.2f\n", sievedAll / plainAll);
    return 0;
}
