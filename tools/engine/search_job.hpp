// One search run into a result file, as every front end runs it: the
// output checked, refused or resumed from its journal, locked and started,
// the units run on a pool of threads, the CSV written, and the end state
// reported. `tarn search` prints around it; a server runs it on a thread of
// its own and stops it with requestStop(). Jobs on different outputs may
// run at once in one process: they share nothing but the signal flag, and
// only those with watchSignals read it. Two jobs on one output: the second
// is refused by the output's lock (JobEnd::Failed, "in use").
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/timecalc_args.hpp"
#include "engine/estimate.hpp"
#include "engine/journal.hpp"
#include "engine/output_file.hpp"
#include "engine/running_checksum.hpp"
#include "engine/size_limits.hpp"
#include "engine/unit_pipeline.hpp"
#include "engine/work_units.hpp"
#include "search/request.hpp"

namespace tarn_cli {

struct SearchJobOptions {
    std::string outputPath = "result.txt";
    std::string requestPath;  // the request's own file, if it has one: never written over
    int threads = 0;          // 0: every CPU the process may use
    int shard = 1, shards = 1;
    bool sharded = false;  // --shard given: the output must be a regular file
    // The output is standard output ("-"): no journal and no CSV beside it,
    // whatever /dev/stdout leads to (a redirect makes it a regular file).
    bool standardOutput = false;
    bool resume = false;
    // Replace a finished result (or an interrupted run) of another search
    // in the output, and remove a CSV of another search beside it.
    bool overwrite = false;
    bool csv = false;      // also write the UTF-8 CSV beside the output (csvPathFor)
    bool csvBom = true;    // the CSV starts with a UTF-8 byte order mark
    bool csvEnglish = false;  // the CSV with English column, nature and type names
    bool dryRun = false;   // check and estimate only: run() returns JobEnd::Estimated
    SizeLimits limits;
    // SIGINT and SIGTERM stop the job (the front end installs the handlers).
    bool watchSignals = false;
    std::chrono::milliseconds sampleBudget{250};
    // Whether an individual-value search builds a seed sieve first.
    SieveChoice sieve = SieveChoice::Auto;
    // The front end shows the estimate. When it does not and the limits are
    // forced, nothing reads the estimate and no sample is taken.
    bool showsEstimate = true;
    // Test hook: the free bytes of the output's file system, for statvfs's.
    std::optional<uint64_t> freeBytes;
    // Test hook: the seed sieve built for its first this many words only,
    // letting every later seed through (0: all of it).
    std::size_t sieveWordsBuilt = 0;
    // Test hook: stop as Ctrl-C does after this many units (0: never).
    std::size_t interruptAfterUnits = 0;
};

// What the job is about to do, once the output has been checked and the
// search estimated.
struct JobPlan {
    const WorkUnits* units = nullptr;
    UnitRange range;        // the slice of the units this job covers
    Checkpoint start;       // where it begins: the slice's start, or a resume's checkpoint
    bool resuming = false;
    Estimate estimate;      // of the units still to run
    std::string overLimit;  // why the estimate is over the limits; empty when within
    int threads = 1;
    std::string csvPath;    // empty when no CSV is written (a resume writes one when its journal says so)
    bool csvBom = true;
    bool csvEnglish = false;
    std::vector<std::string> warnings;  // worth telling, not worth refusing (empty shards)
};

// Every call is made on the thread that called run().
class SearchJobObserver : public PipelineObserver {
public:
    virtual void planned(const JobPlan&) {}   // estimated; nothing written yet
    virtual void started(const JobPlan&) {}   // the output is ready, the units begin
    // The seed sieve is being built (plan.estimate.sieve.chosen): the
    // fraction done, about ten times a second, then 1 when it is built.
    virtual void sieveProgress(double) {}
    void tick(const PipelineSnapshot&) override {}  // about ten times a second while units run
    virtual void unitsEnded() {}              // no more ticks: the summary may follow
};

enum class JobEnd {
    Complete,         // every unit of the slice is in the file
    AlreadyFinished,  // a resume of a finished file: nothing done
    Stopped,          // by a signal or requestStop(): a prefix of whole units, resumable
    Refused,          // a bad request, option or journal: nothing touched (exit 2)
    Failed,           // an I/O error (exit 1)
    Estimated,        // a dry run
};

struct SearchJobResult {
    JobEnd end = JobEnd::Failed;
    int exitStatus = 1;  // 0, 1, 2, or 128 + signal
    // Why it was refused or failed, then what to do: one line each, no prefix.
    std::vector<std::string> messages;
    std::optional<JobPlan> plan;  // once planned
    Checkpoint last;              // the end of the last whole unit in the file
    std::optional<UnitPoint> lastUnit;  // that unit; none when no unit of the slice is in the file
    int stopSignal = 0;           // Stopped: SIGINT or SIGTERM, 0 when requestStop() stopped it
    double percentDone = 0;       // of the slice's units
    uint64_t seeds = 0;           // seeds of the slice in the file (earlier runs included)
    uint64_t seedsThisRun = 0;
    double seconds = 0;           // of this run's units
    uint64_t fileBytes = 0;
    bool outputTouched = false;   // the output was created, emptied or cut back
    std::string outputPath, csvPath;  // csvPath empty when none was written
};

class SearchJob {
public:
    SearchJob(const tarn_tools::TimecalcArgs& args, SearchJobOptions options);
    SearchJob(const SearchJob&) = delete;
    SearchJob& operator=(const SearchJob&) = delete;

    // Runs the job to its end. Call once.
    SearchJobResult run(SearchJobObserver& observer);
    // From any thread: stops the units as Ctrl-C does; before they begin,
    // the job ends without touching the output.
    void requestStop() { stop_.store(true); }

    const tarn::SearchRequest& request() const { return request_; }
    const WorkUnits& units() const { return units_; }
    const std::string& digest() const { return digest_; }

private:
    std::optional<std::string> refusal();
    std::optional<std::string> freshStartProblem();
    std::optional<SearchJobResult> resumePoint(JobPlan& plan);
    std::optional<SearchJobResult> finishedResult(const JournalState& journal, uint64_t size);
    void startAfresh(JobPlan& plan);
    std::optional<JournalWriter> openBeside(const JobPlan& plan, const OutputFile& out);
    void startFile(JobPlan& plan, OutputFile& out, JournalWriter* journal);
    SearchJobResult runUnitsInto(JobPlan& plan, SearchJobObserver& observer);
    SearchJobResult endState(const JobPlan& plan, const PipelineResult& result, uint64_t fileLength) const;
    int pendingStop() const;  // the signal or -1 for a request; 0: none

    SearchJobOptions options_;
    tarn::SearchRequest request_;
    std::string digest_;
    WorkUnits units_;
    UnitRange range_;
    std::atomic<bool> stop_{false};
    RunningChecksum resumePrefix_;  // of the bytes a resume keeps, read once when checked
    uint64_t journalKept_ = 0;      // the bytes of the journal a resume keeps (its trusted records)
    bool journalHasCsv_ = false;
    std::vector<std::string> notes_;  // what was repaired or started again, for the plan's warnings
};

// The CPUs this process may run on.
int availableCpus();

}  // namespace tarn_cli
