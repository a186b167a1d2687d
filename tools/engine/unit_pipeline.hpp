// Runs the work units of a search on a pool of threads and writes their
// lines to the output in unit order, so the file is the single-thread
// search's whatever the number of threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/journal.hpp"
#include "engine/output_file.hpp"
#include "engine/work_units.hpp"
#include "search/seed_sieve.hpp"

namespace tarn_cli {

// What the progress display sees, taken on the writing thread.
struct PipelineSnapshot {
    std::size_t unitsWritten = 0;   // since the start of the slice, earlier runs included
    std::size_t unitsFinished = 0;  // written, or finished and waiting for their turn
    uint64_t linesWritten = 0;      // earlier runs included
    uint64_t linesInFlight = 0;     // reported by the running units' cells
    std::optional<tarn::WalkDate> day;  // the day of the earliest unit not yet written
};

class PipelineObserver {
public:
    virtual ~PipelineObserver() = default;
    virtual void tick(const PipelineSnapshot& snapshot) = 0;  // about ten times a second
};

struct PipelineResult {
    Checkpoint last;      // the end of the last whole unit in the file
    bool complete = false;
    int signal = 0;       // the stop signal, if one stopped the search (0: a stop request or none)
};

struct PipelineOptions {
    int threads = 1;
    // SIGINT and SIGTERM (see stop_signals.hpp) stop the search.
    bool watchSignals = true;
    // Set from any thread: stops the search as a signal does.
    const std::atomic<bool>* stopRequest = nullptr;
    // Test hook: after this many units written, stop as Ctrl-C does, with
    // exactly those units in the file (0: never).
    std::size_t interruptAfterUnits = 0;
    // No unit starts after this time (once one has started); those running
    // finish and are written, and the result is not complete.
    std::optional<std::chrono::steady_clock::time_point> startNoUnitAfter;
    // Bytes of line blocks the units in flight may hold between them,
    // besides each worker's own block: past it, a unit that needs another
    // block waits until it is the one being written. (The unit being
    // written takes what it needs.)
    std::size_t memoryBudget = std::size_t{256} << 20;
    // What every unit does with seed sieves (built before the units start).
    tarn::SieveUse sieve;
};

// The units a pipeline runs, by index in writing order.
class UnitSource {
public:
    virtual ~UnitSource() = default;
    virtual tarn::SearchRequest request(std::size_t unit) const = 0;
    // The day the progress display shows while the unit is next to write.
    virtual std::optional<tarn::WalkDate> day(std::size_t) const { return std::nullopt; }
};

// Runs units [start.nextUnit, range.end) of `units`. Units stopped midway
// are discarded whole and the file is cut back to the last whole unit, so
// after a stop or a failed write it holds a prefix of the whole search.
// Checkpoints go to `journal` (when given) about twice a second, each once
// the file's bytes up to it are on the disk (fdatasync), and each synced in
// turn. Throws OutputError when a write fails, after stopping every unit.
PipelineResult runUnits(const WorkUnits& units, UnitRange range, const Checkpoint& start, OutputFile& out,
                        JournalWriter* journal, PipelineObserver& observer, const PipelineOptions& options);
PipelineResult runUnits(const UnitSource& units, UnitRange range, const Checkpoint& start, OutputFile& out,
                        JournalWriter* journal, PipelineObserver& observer, const PipelineOptions& options);

}  // namespace tarn_cli
