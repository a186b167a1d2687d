#include "engine/estimate.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "engine/output_file.hpp"
#include "engine/sieve_build.hpp"
#include "engine/sieve_memory.hpp"
#include "engine/unit_pipeline.hpp"
#include "modes/iv_seed_sieve.hpp"
#include "search/result_file.hpp"

namespace tarn_engine {
namespace {

using Clock = std::chrono::steady_clock;

// A piece is cut down to about this many seeds so that one piece of a huge
// unit still takes a fraction of a second.
constexpr int64_t kPieceSeeds = 200'000;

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

// At most this many pieces are laid out; a sample of tiny units that runs
// them all before its time is up has enough.
constexpr std::size_t kMaxPieces = std::size_t{1} << 20;

// The pieces of a sample in the order they run. Whole units are each taken
// once (the bit-reversed order visits a unit again when there are not a
// power of two of them); pieces of large units come from the same units
// again, at other seconds.
class SamplePieces final : public UnitSource {
public:
    SamplePieces(const WorkUnits& units, UnitRange range) : units_(units), range_(range) {
        const Piece first = makePiece(units, range.first, 0);
        whole_ = first.wholeUnit;
        seedsEach_ = first.seeds;
        if (!whole_) return;
        std::vector<bool> taken(range.size());
        for (uint64_t j = 0; order_.size() < std::min(range.size(), kMaxPieces); ++j) {
            const std::size_t unit = sampleUnit(range, j);
            if (taken[unit - range.first]) continue;
            taken[unit - range.first] = true;
            order_.push_back(j);
        }
    }

    std::size_t count() const { return whole_ ? order_.size() : kMaxPieces; }
    bool wholeUnits() const { return whole_; }
    uint64_t seedsEach() const { return seedsEach_; }
    tarn::SearchRequest request(std::size_t i) const override {
        const uint64_t j = whole_ ? order_[i] : i;
        return makePiece(units_, sampleUnit(range_, j), j).request;
    }

private:
    const WorkUnits& units_;
    UnitRange range_;
    bool whole_ = true;
    uint64_t seedsEach_ = 0;
    std::vector<uint64_t> order_;  // the j of every whole unit, in the order they run
};

struct NoProgress final : PipelineObserver {
    void tick(const PipelineSnapshot&) override {}
};

// Pieces [0, count) through the pipeline into /dev/null: the units run,
// and the seconds they took.
struct SampleRun {
    std::size_t pieces = 0;
    uint64_t lines = 0, bytes = 0;
    double seconds = 0;
};

SampleRun runSample(const UnitSource& pieces, std::size_t count, int threads,
                    std::optional<std::chrono::milliseconds> budget, const tarn::SieveUse& sieve) {
    OutputFile discard("/dev/null", OutputFile::Mode::Replace);
    NoProgress quiet;
    PipelineOptions options;
    options.threads = threads;
    options.sieve = sieve;
    const auto start = Clock::now();
    if (budget) options.startNoUnitAfter = start + *budget;
    const PipelineResult sampled = runUnits(pieces, UnitRange{0, count}, Checkpoint{}, discard, nullptr, quiet, options);
    return {sampled.last.nextUnit, sampled.last.lines, sampled.last.fileLength,
            std::chrono::duration<double>(Clock::now() - start).count()};
}

// A unit runs on one thread: fewer units than threads leave threads idle,
// so the time is that of the rounds of units, each unit at one thread's
// share of the measured rate.
double searchSeconds(const WorkUnits& units, UnitRange range, int threads, double seedsPerSecond) {
    const double rounds = std::ceil(static_cast<double>(range.size()) / threads);
    const double perThread = seedsPerSecond / threads;
    return rounds * static_cast<double>(units.seedsPerUnit()) / perThread;
}

// A smaller search cannot win back the build of 2^32 seeds' bits.
constexpr uint64_t kSieveWorthSeeds = uint64_t{1} << 32;
// Free memory the sieve asks for: its 528 MB and about as much again to spare.
constexpr uint64_t kSieveRoom = uint64_t{1} << 30;
// The sieve is chosen when the build and the search after it take at most
// this share of the search without it: a near tie is not worth 528 MB.
constexpr double kSieveGain = 0.9;

bool sieveWeighed(const WorkUnits& units, const SearchSize& size, SieveChoice choice) {
    if (choice == SieveChoice::Never || !tarn::sieveApplies(units.whole())) return false;
    return choice == SieveChoice::Always || size.seeds >= kSieveWorthSeeds;
}

std::string sieveUnavailable() {
    const uint64_t available = availableMemoryBytes();
    if (available != 0 && available < kSieveRoom) return "the seed sieve needs 1 GB of free memory";
    return {};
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

Estimate estimateSearch(const WorkUnits& units, UnitRange range, int threads, std::chrono::milliseconds budget,
                        SieveChoice sieveChoice) {
    Estimate e;
    e.size = searchSize(units, range);
    e.threads = std::max(threads, 1);
    e.headerBytes = tarn::headerText(units.whole()).size() + 2;
    if (range.size() == 0 || units.seedsPerUnit() == 0) {
        e.exact = true;
        e.outputBytes = static_cast<double>(e.headerBytes);
        return e;
    }

    // Where a sieve is weighed, the first run marks the seeds of its lines
    // in a blank sieve, which the second run then searches with.
    std::unique_ptr<SieveMemory> memory;
    std::optional<tarn::SeedSieve> sieve;
    if (sieveWeighed(units, e.size, sieveChoice)) {
        e.sieve.unavailable = sieveUnavailable();
        if (e.sieve.unavailable.empty()) memory = SieveMemory::allocate();
        if (memory) {
            zeroSieveStorage(memory->words(), e.threads);
            sieve.emplace(memory->words());
        }
        else if (e.sieve.unavailable.empty()) e.sieve.unavailable = "the system gave no 528 MB for the seed sieve";
    }

    // The pieces go through the pipeline of the search itself, its line
    // blocks, ordered writer and writes included, into /dev/null: the
    // sample pays every cost a unit pays. No piece starts after the budget;
    // the ones running finish and count.
    const SamplePieces pieces(units, range);
    // A first short run, not counted: a process's first units pay for its
    // line blocks' pages and the threads' heaps (a first run of the year's
    // sample took 1.16 times as long as the same pieces again).
    runSample(pieces, pieces.count(), e.threads, budget / 8, {});
    const SampleRun plain = runSample(pieces, pieces.count(), e.threads, budget,
                                      tarn::SieveUse{.markHits = sieve ? &*sieve : nullptr});
    e.sampleSeconds = plain.seconds;
    e.sampleSeeds = plain.pieces * pieces.seedsEach();
    e.sampleLines = plain.lines;
    e.sampleBytes = plain.bytes;
    e.exact = pieces.wholeUnits() && plain.pieces == range.size();

    const double fraction = static_cast<double>(e.size.seeds) / static_cast<double>(std::max<uint64_t>(e.sampleSeeds, 1));
    e.seedsPerSecond = static_cast<double>(e.sampleSeeds) / std::max(e.sampleSeconds, 1e-6);
    e.lines = e.exact ? static_cast<double>(e.sampleLines) : static_cast<double>(e.sampleLines) * fraction;
    e.seconds = e.exact ? e.sampleSeconds : searchSeconds(units, range, e.threads, e.seedsPerSecond);
    e.outputBytes = static_cast<double>(e.headerBytes) +
                    (e.exact ? static_cast<double>(e.sampleBytes) : static_cast<double>(e.sampleBytes) * fraction);

    if (sieve && (!e.exact || sieveChoice == SieveChoice::Always)) {
        SievePlan& p = e.sieve;
        p.plainSeconds = e.seconds;
        const SieveSlice slice = timeSieveSlice(units.whole(), *sieve, e.threads);
        p.buildSeconds = slice.buildSeconds;
        // The same pieces again, the sieve holding their seeds' bits and a
        // summary as full as the built sieve's.
        setSummaryLikeSlice(*sieve, slice, e.threads);
        const SampleRun sieved = runSample(pieces, plain.pieces, e.threads, std::nullopt, tarn::SieveUse{.skip = &*sieve});
        const double rate = static_cast<double>(e.sampleSeeds) / std::max(sieved.seconds, 1e-6);
        p.searchSeconds = searchSeconds(units, range, e.threads, rate);
        p.weighed = true;
        p.chosen = sieveChoice == SieveChoice::Always || p.buildSeconds + p.searchSeconds < kSieveGain * p.plainSeconds;
        if (p.chosen) {
            e.seedsPerSecond = rate;
            e.seconds = p.buildSeconds + p.searchSeconds;
        }
    }
    return e;
}

}  // namespace tarn_engine
