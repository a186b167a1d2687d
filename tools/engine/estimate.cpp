#include "engine/estimate.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/allocator_tuning.hpp"
#include "modes/mode_search.hpp"
#include "search/caller_cells.hpp"
#include "search/line_sink.hpp"
#include "search/line_store.hpp"
#include "search/result_file.hpp"

namespace tarn_cli {
namespace {

using Clock = std::chrono::steady_clock;

// A piece is cut down to about this many seeds so that one piece of a huge
// unit still takes a fraction of a second.
constexpr int64_t kPieceSeeds = 200'000;

class CountingSink final : public tarn::LineSink {
public:
    bool isOpen() const override { return true; }
    void writeLines(const tarn::LineStore& store, std::size_t count) override {
        lines += count;
        for (std::size_t i = 0; i < count; ++i) bytes += store.line(i).size() + 2;
    }
    uint64_t lines = 0, bytes = 0;
};

struct Piece {
    tarn::SearchRequest request;
    uint64_t seeds = 0;
    bool wholeUnit = true;
};

// Piece j of the sample: units in the order of the bit-reversed fractions
// 1/2, 1/4, 3/4, 1/8... of the range, so any number of pieces is spread
// over the whole search.
std::size_t sampleUnit(UnitRange range, uint64_t j) {
    uint64_t reversed = 0;
    for (int b = 0; b < 64; ++b) reversed |= ((j >> b) & 1u) << (63 - b);
    const double fraction = static_cast<double>(reversed) / 18446744073709551616.0;
    return range.first + std::min(range.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(range.size())));
}

Piece makePiece(const WorkUnits& units, std::size_t unit, uint64_t j) {
    Piece p;
    p.request = units.request(unit);
    p.seeds = static_cast<uint64_t>(units.seedsPerUnit());
    auto& r = p.request;
    if (units.seedsPerUnit() > kPieceSeeds && units.secondsPerUnit() > 1) {
        const int32_t second = r.timeRange[2] + static_cast<int32_t>(j % static_cast<uint64_t>(units.secondsPerUnit()));
        r.timeRange[2] = r.timeRange[5] = second;
        p.seeds /= static_cast<uint64_t>(units.secondsPerUnit());
        p.wholeUnit = false;
    }
    const int64_t perTimer0 = std::max<int64_t>(units.keyCombinations(), 1);
    if (static_cast<int64_t>(p.seeds) > kPieceSeeds && units.timer0Values() > 1) {
        const int64_t keep = std::max<int64_t>(kPieceSeeds / perTimer0, 1);
        const int64_t offset = static_cast<int64_t>(j * 7919u % static_cast<uint64_t>(units.timer0Values() - keep + 1));
        r.timer0Min = static_cast<int32_t>(r.timer0Min + offset);
        r.timer0Max = static_cast<int32_t>(r.timer0Min + keep - 1);
        p.seeds = static_cast<uint64_t>(keep * perTimer0);
        p.wholeUnit = false;
    }
    return p;
}

}  // namespace

SearchSize searchSize(const WorkUnits& units, UnitRange range) {
    SearchSize s;
    s.units = range.size();
    s.days = units.unitsPerDay() == 0 ? units.dayCount() : (range.size() + units.unitsPerDay() - 1) / units.unitsPerDay();
    s.secondsPerDay = static_cast<int64_t>(units.unitsPerDay()) * units.secondsPerUnit();
    s.keyCombinations = units.keyCombinations();
    s.timer0Values = units.timer0Values();
    s.seeds = range.size() * static_cast<uint64_t>(units.seedsPerUnit());
    return s;
}

Estimate estimateSearch(const WorkUnits& units, UnitRange range, int threads, std::chrono::milliseconds budget) {
    keepFreedMemory();
    Estimate e;
    e.size = searchSize(units, range);
    e.threads = std::max(threads, 1);
    e.headerBytes = tarn::headerText(units.whole()).size() + 2;
    if (range.size() == 0 || units.seedsPerUnit() == 0) {
        e.exact = true;
        e.outputBytes = static_cast<double>(e.headerBytes);
        return e;
    }

    // Whole units are each run at most once, and the sample ends when all
    // have run; pieces of large units (all units are alike in size) come
    // from the same unit again, at other seconds, until the time is up.
    const bool wholeUnits = makePiece(units, range.first, 0).wholeUnit;
    std::mutex mutex;
    std::unordered_set<std::size_t> taken;
    uint64_t nextPiece = 0;
    const auto start = Clock::now();
    const auto deadline = start + budget;
    std::atomic<uint64_t> seeds{0}, lines{0}, bytes{0};
    const auto take = [&](Piece& piece) {
        std::lock_guard lock(mutex);
        if (wholeUnits && taken.size() == range.size()) return false;
        if (Clock::now() >= deadline && nextPiece > 0) return false;
        for (;;) {
            const uint64_t j = nextPiece++;
            const std::size_t unit = sampleUnit(range, j);
            piece = makePiece(units, unit, j);
            if (!wholeUnits || taken.insert(unit).second) return true;
            if (taken.size() == range.size()) return false;
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < e.threads; ++t)
        pool.emplace_back([&] {
            Piece piece;
            while (take(piece)) {
                CountingSink sink;
                int32_t cellValues[6] = {0, 0, 1, 0, 0, 0};
                const tarn::CallerCells cells(&cellValues[0], &cellValues[1], &cellValues[2], &cellValues[3],
                                              &cellValues[4], &cellValues[5]);
                tarn::runModeSearch(piece.request, cells, sink);
                seeds += piece.seeds;
                lines += sink.lines;
                bytes += sink.bytes;
            }
        });
    for (auto& t : pool) t.join();
    e.sampleSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    e.sampleSeeds = seeds;
    e.sampleLines = lines;
    e.sampleBytes = bytes;
    e.exact = wholeUnits && taken.size() == range.size();

    const double fraction = static_cast<double>(e.size.seeds) / static_cast<double>(std::max<uint64_t>(e.sampleSeeds, 1));
    e.seedsPerSecond = static_cast<double>(e.sampleSeeds) / std::max(e.sampleSeconds, 1e-6);
    e.lines = e.exact ? static_cast<double>(e.sampleLines) : static_cast<double>(e.sampleLines) * fraction;
    // A unit runs on one thread: fewer units than threads leave threads idle,
    // so the time is that of the rounds of units, each unit at one thread's
    // share of the measured rate.
    const double rounds = std::ceil(static_cast<double>(range.size()) / e.threads);
    const double perThread = e.seedsPerSecond / e.threads;
    e.seconds = e.exact ? e.sampleSeconds : rounds * static_cast<double>(units.seedsPerUnit()) / perThread;
    e.outputBytes = static_cast<double>(e.headerBytes) +
                    (e.exact ? static_cast<double>(e.sampleBytes) : static_cast<double>(e.sampleBytes) * fraction);
    return e;
}

}  // namespace tarn_cli
