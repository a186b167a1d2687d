#include "engine/estimate.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/output_file.hpp"
#include "engine/unit_pipeline.hpp"
#include "search/result_file.hpp"

namespace tarn_cli {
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
    Estimate e;
    e.size = searchSize(units, range);
    e.threads = std::max(threads, 1);
    e.headerBytes = tarn::headerText(units.whole()).size() + 2;
    if (range.size() == 0 || units.seedsPerUnit() == 0) {
        e.exact = true;
        e.outputBytes = static_cast<double>(e.headerBytes);
        return e;
    }

    // The pieces go through the pipeline of the search itself, its line
    // blocks, ordered writer and writes included, into /dev/null: the
    // sample pays every cost a unit pays. No piece starts after the budget;
    // the ones running finish and count.
    const SamplePieces pieces(units, range);
    OutputFile discard("/dev/null", OutputFile::Mode::Replace);
    NoProgress quiet;
    PipelineOptions options;
    options.threads = e.threads;
    const auto start = Clock::now();
    options.startNoUnitAfter = start + budget;
    const PipelineResult sampled =
        runUnits(pieces, UnitRange{0, pieces.count()}, Checkpoint{}, discard, nullptr, quiet, options);
    e.sampleSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    e.sampleSeeds = sampled.last.nextUnit * pieces.seedsEach();
    e.sampleLines = sampled.last.lines;
    e.sampleBytes = sampled.last.fileLength;
    e.exact = pieces.wholeUnits() && sampled.last.nextUnit == range.size();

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
