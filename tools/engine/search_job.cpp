/*
 * Carries one search from its request to a result file with a journal, and optionally a CSV,
 * beside it. run() keeps a fixed order: refusals, the point to resume from, whether the output can
 * be written, the estimate and its limits, and only then runUnitsInto(), which opens the output
 * and runs the units. A JobPlan carries the start checkpoint, the unit range and the CSV choices
 * through these steps. resumePoint() also leaves resumePrefix_ and journalHasCsv_ for startFile(),
 * so it must run first on a resume. Refusals and output failures come back as a SearchJobResult
 * with an exit status.
 */
#include "engine/search_job.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "common/native_file.hpp"
#include "common/processor_count.hpp"
#include "common/utf8_path.hpp"
#include "core_bridge/raw_arguments.hpp"
#include "engine/checkpoint_check.hpp"
#include "engine/free_space.hpp"
#include "engine/human_units.hpp"
#include "engine/output_file.hpp"
#include "engine/request_digest.hpp"
#include "engine/result_table.hpp"
#include "engine/sieve_build.hpp"
#include "engine/sieve_memory.hpp"
#include "engine/stop_signals.hpp"
#include "modes/iv_seed_sieve.hpp"
#include "search/request_decode.hpp"
#include "search/result_file.hpp"

namespace tarn_cli {
namespace {

// Exit statuses: 1 for an attempt that failed, 2 for a search that was turned down, which includes
// a dry run over its limits.
constexpr int kDone = 0, kFailed = 1, kRefused = 2;

// Sets only how the search ended; callers with more to report fill in the plan, checkpoint and
// paths afterwards.
SearchJobResult ended(JobEnd end, int status, std::vector<std::string> messages = {}) {
    SearchJobResult r;
    r.end = end;
    r.exitStatus = status;
    r.messages = std::move(messages);
    return r;
}

// Why the output cannot be written, without creating or changing anything;
// empty when it looks writable.
std::string outputProblem(const std::string& path) {
    namespace fs = std::filesystem;
    // The filesystem calls that take ec return false on an error instead of throwing, so a failed
    // query moves on to the next check.
    std::error_code ec;
    const fs::path p = tarn_tools::utf8Path(path);
    if (fs::is_directory(p, ec)) return "cannot create " + path + ": it is a directory";
    if (fs::exists(p, ec)) {
        if (!tarn_tools::mayWrite(path, false)) return "cannot write " + path + ": " + std::strerror(errno);
        return {};
    }
    // A bare name such as "out.txt" has no parent path, so the current folder is checked.
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string folderName = tarn_tools::utf8String(folder);
    if (!fs::exists(folder, ec)) return "cannot create " + path + ": the folder " + folderName + " does not exist";
    if (!fs::is_directory(folder, ec)) return "cannot create " + path + ": " + folderName + " is not a folder";
    if (!tarn_tools::mayWrite(folderName, true))
        return "cannot create " + path + ": " + std::strerror(errno) + " (folder " + folderName + ")";
    return {};
}

bool isRegularOrAbsent(const std::string& path) {
    std::error_code ec;
    // status() follows links, so a link to a regular file passes, while a pipe or a device does
    // not.
    const auto status = std::filesystem::status(tarn_tools::utf8Path(path), ec);
    return !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
}

// Opens `path` for writing without changing it, to learn that it can be
// written before an old result is touched. True when it was created (and
// so is to be removed again if the search does not start).
bool probeWritable(const std::string& path) {
    using tarn_tools::NativeFile;
    NativeFile file;
    // Creating exclusively first tells in one step whether the file was there; a test followed by
    // an open could be overtaken by another process. Only "already exists" leads to the second
    // open, so any other error stays in errno for the message.
    const bool created = file.open(path, NativeFile::Open::WriteCreateNew);
    if (!created && errno == EEXIST) file.open(path, NativeFile::Open::Write);
    if (!file.isOpen()) throw OutputError("cannot create " + path + ": " + describeOpenFailure(path, errno));
    return created;
}

// Files made by a start that then failed, removed again so that nothing
// is left that was not there before.
class CreatedFiles {
public:
    void add(const std::string& path) { paths_.push_back(path); }
    void keep() { paths_.clear(); }
    // Runs when an exception leaves the scope too. After keep() the list is empty and nothing is
    // removed.
    ~CreatedFiles() {
        for (const auto& p : paths_) tarn_tools::removeFile(p);
    }

private:
    std::vector<std::string> paths_;
};

// More shards than units: as many shards as that are empty.
std::string emptyShardsWarning(int shards, std::size_t units, bool thisOne) {
    // Needs more shards than units, or the unsigned subtraction wraps; run() calls it only then. 8
    // shards of 5 units leave 3 empty.
    const std::size_t empty = static_cast<std::size_t>(shards) - units;
    return std::to_string(shards) + " shards of " + countOf(units, "work unit") + ": " + countOf(empty, "shard") +
           " will be empty" + (thisOne ? ", this one among them" : "");
}

// Where a resumed search starts, after the journal has been matched against
// this request and slice. Empty message when it may go on.
std::string matchJournal(const JournalState& j, const std::string& digest, const SearchJobOptions& o,
                         UnitRange range) {
    // The digest is compared before the shard and the units, which mean something only for the
    // same request.
    const std::string journal = journalPath(o.outputPath);
    if (j.identity.digest != digest)
        // A fresh start over an unfinished run is refused too, so the way out
        // named here is the one that works.
        return journal + " belongs to another request (or another version of tarn): resuming would mix two "
                         "searches in one file (" +
               (j.finished ? std::string("start afresh without --resume")
                           : "resume it with the request it was started with, or delete " + journal +
                                 " to start afresh") +
               ")";
    // A journal of shard 1/1 came from an unsharded search too, so the message also offers leaving
    // --shard out.
    if (j.identity.shard != o.shard || j.identity.shards != o.shards)
        return journal + " is of shard " + std::to_string(j.identity.shard) + "/" + std::to_string(j.identity.shards) +
               ", not " + std::to_string(o.shard) + "/" + std::to_string(o.shards) + ": resume it with --shard " +
               std::to_string(j.identity.shard) + "/" + std::to_string(j.identity.shards) +
               (j.identity.shards == 1 ? " or without --shard" : "");
    // nextUnit may equal range.end: then every unit of the slice is done and none is left to run.
    if (j.identity.firstUnit != range.first || j.identity.endUnit != range.end || j.last().nextUnit < range.first ||
        j.last().nextUnit > range.end)
        return journal + " does not match the work units of this request";
    if (!j.hasChecksums)
        return journal + " was written by an earlier tarn, without checksums, so the bytes of " + o.outputPath +
               " cannot be checked: finish it with that tarn, or delete the journal and start afresh";
    return {};
}

}  // namespace

int availableCpus() { return tarn_tools::usableProcessorCount(); }

// range_ is computed from units_ and units_ from request_. Members are initialised in the order
// the class declares them, so the declaration must keep this order.
SearchJob::SearchJob(const tarn_tools::TimecalcArgs& args, SearchJobOptions options)
    : options_(std::move(options)),
      request_(tarn::decodeRequest(tarn_tools::rawArguments(args))),
      digest_(requestDigest(args)),
      units_(request_),
      range_(shardRange(units_.count(), options_.shard, options_.shards)) {
    // Zero or less asks for all usable processors. Settled here, so the estimate and the search
    // see the same count.
    if (options_.threads <= 0) options_.threads = availableCpus();
}

// A positive result is a signal number, -1 a stop asked for through stop_, and 0 none. A signal
// wins over the flag. Callers turn -1 into signal 0 for the result and into SIGINT's exit status.
int SearchJob::pendingStop() const {
    if (options_.watchSignals)
        if (const int s = stopSignal(); s != 0) return s;
    return stop_.load() ? -1 : 0;
}

std::optional<std::string> SearchJob::refusal() {
    const SearchJobOptions& o = options_;
    namespace fs = std::filesystem;
    const auto same = [](const std::string& a, const std::string& b) {
        std::error_code ec;
        // The strings are compared first because equivalent() needs existing files; it then finds
        // one file behind two spellings or links. An error counts as different.
        return a == b || fs::equivalent(tarn_tools::utf8Path(a), tarn_tools::utf8Path(b), ec);
    };
    constexpr std::string_view kJournalSuffix = ".journal";
    if (o.outputPath.size() > kJournalSuffix.size() && o.outputPath.ends_with(kJournalSuffix))
        return "the output " + o.outputPath + " would be taken for the journal of " +
               o.outputPath.substr(0, o.outputPath.size() - kJournalSuffix.size()) + ": choose another name";
    if (!o.requestPath.empty() && same(o.requestPath, o.outputPath))
        return "the output " + o.outputPath + " is the request file itself";
    if (o.csv) {
        const std::string csvPath = csvPathFor(o.outputPath);
        // Comes before the request file is compared, so a CSV that would replace the result itself
        // is named as that.
        if (auto clash = csvNameClash(o.outputPath, "result file")) return clash;
        if (!o.requestPath.empty() && same(o.requestPath, csvPath))
            return "--format csv would write the CSV over the request file " + o.requestPath;
    }
    if (o.standardOutput && (o.sharded || o.resume || o.csv))
        return std::string("standard output keeps no journal and no CSV beside it: ") +
               (o.sharded ? "--shard" : o.resume ? "--resume" : "--format csv") + " needs a file (-o FILE)";
    if ((o.sharded || o.resume) && !isRegularOrAbsent(o.outputPath))
        return o.outputPath + " is not a regular file: " + (o.sharded ? "--shard" : "--resume") +
               " needs one for its journal";
    // Starting afresh over an interrupted run would throw its work away;
    // that takes a deliberate step, whichever request it was.
    if (!o.resume) {
        const std::string journalFile = journalPath(o.outputPath);
        const auto journal = readJournal(journalFile);
        // An unfinished journal whose result file is gone blocks nothing: there is no work left to
        // lose.
        if (journal && !journal->finished && fs::exists(tarn_tools::utf8Path(o.outputPath))) {
            // Only the digest is compared here; whether the shard fits as well is found by
            // matchJournal() on the resume.
            if (journal->identity.digest == digest_)
                return o.outputPath + " holds an interrupted run of this request: continue it with --resume, or " +
                       "delete " + journalFile + " to start afresh";
            return o.outputPath + " holds an interrupted run of another request (" + journalFile + "): delete " +
                   journalFile + " to start afresh over it, or choose another --output";
        }
    }
    return std::nullopt;
}

// How a resumed search starts: the journal's last checkpoint, after the
// journal has been matched against this request and slice and the file's
// bytes against its checksums (one read of the file). A result when it
// must not go on (AlreadyFinished included).
std::optional<SearchJobResult> SearchJob::resumePoint(JobPlan& plan) {
    const SearchJobOptions& o = options_;
    const std::string journalFile = journalPath(o.outputPath);
    const auto journal = readJournal(journalFile);
    if (!journal) return ended(JobEnd::Refused, kRefused, {"nothing to resume: " + journalFile + " does not exist"});
    // The checks go from cheap to dear: the journal's own fields, then the file's size, then a
    // read of its bytes.
    if (const std::string problem = matchJournal(*journal, digest_, o, range_); !problem.empty())
        return ended(JobEnd::Refused, kRefused, {problem});
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(tarn_tools::utf8Path(o.outputPath), ec);
    if (ec)
        return ended(JobEnd::Refused, kRefused,
                     {"cannot resume: " + o.outputPath + " is missing (start afresh without --resume)"});
    const Checkpoint& last = journal->last();
    // A finished file must have exactly the recorded length; extra bytes count as a change too.
    if (journal->finished && size != last.fileLength)
        return ended(JobEnd::Refused, kRefused,
                     {"cannot resume: " + o.outputPath + " was changed after its search finished (" +
                      formatCount(size) + " bytes, its journal says " + formatCount(last.fileLength) + ")"});
    // An unfinished file may be longer than its checkpoint. With 5000 bytes recorded, 5300 go on
    // and startFile() drops the last 300, while 4900 are refused because recorded rows are gone.
    if (size < last.fileLength)
        return ended(JobEnd::Refused, kRefused,
                     {"cannot resume: " + o.outputPath + " holds " + formatCount(size) + " bytes, fewer than the " +
                          formatCount(last.fileLength) + " its journal recorded (the file was cut after it was written)",
                      "start afresh: delete " + journalFile + " and run the search again"});
    CheckpointCheck check = checkCheckpoints(o.outputPath, journal->checkpoints);
    if (check.changed)
        return ended(JobEnd::Refused, kRefused,
                     {"cannot resume: " + describeRange(*check.changed, o.outputPath) +
                          " no longer hold what the search wrote (the file was edited after it was written)",
                      "start afresh: delete " + journalFile + " and run the search again"});
    // Reached only after the bytes have been checked, so a finished search is reported as such
    // only while its file still holds what was written.
    if (journal->finished) {
        SearchJobResult r = ended(JobEnd::AlreadyFinished, kDone);
        r.last = last;
        r.fileBytes = size;
        r.outputPath = o.outputPath;
        // --format csv asked for now: the CSV of the whole file, whose bytes
        // were just checked, rather than nothing.
        if (o.csv) {
            const std::string csvPath = csvPathFor(o.outputPath);
            try {
                writeCsvFile(o.outputPath, csvPath, CsvOptions{RowSelection{o.csvEnglish}, false, o.csvBom});
            } catch (const OutputError& error) {
                return ended(JobEnd::Failed, kFailed, {error.what()});
            }
            r.csvPath = csvPath;
        }
        return r;
    }
    plan.start = last;
    // Kept for startFile(), which hands it to the output together with the checkpoint's length.
    resumePrefix_ = check.prefix;
    // A run that wrote a CSV finishes it, as it was asked for then.
    journalHasCsv_ = journal->csv;
    // A CSV asked for now keeps the options given now; the journal's choices count only when none
    // was asked for.
    if (!o.csv && journal->csv) {
        plan.csvPath = csvPathFor(o.outputPath);
        plan.csvBom = journal->csvBom;
        plan.csvEnglish = journal->csvEnglish;
    }
    return std::nullopt;
}

SearchJobResult SearchJob::run(SearchJobObserver& observer) {
    const SearchJobOptions& o = options_;
    try {
        // A search writing the file has an unfinished journal beside it: it
        // is named as running, not as interrupted.
        if (inUseByAnother(o.outputPath))
            return ended(JobEnd::Failed, kFailed, {o.outputPath + " is in use by another search"});
        if (const auto why = refusal()) return ended(JobEnd::Refused, kRefused, {*why});
        JobPlan plan;
        // Points into this job, so a plan, and a result that carries a copy of it, must not be
        // used after the job is gone.
        plan.units = &units_;
        plan.range = range_;
        // The start of a fresh search. startFile() replaces the zero length and checksum once the
        // header is written, and a resume replaces all three.
        plan.start = Checkpoint{range_.first, 0, 0};
        plan.resuming = o.resume;
        plan.threads = o.threads;
        if (o.csv) plan.csvPath = csvPathFor(o.outputPath);
        plan.csvBom = o.csvBom;
        plan.csvEnglish = o.csvEnglish;
        // Must come before the estimate, which counts from plan.start.nextUnit.
        if (o.resume)
            if (auto stop = resumePoint(plan)) return *stop;
        // Only a warning: a shard without units still runs and ends with a file that holds just
        // the header.
        if (o.shards > 1 && static_cast<std::size_t>(o.shards) > units_.count())
            plan.warnings.push_back(emptyShardsWarning(o.shards, units_.count(), range_.size() == 0));
        if (!o.dryRun)
            if (const std::string problem = outputProblem(o.outputPath); !problem.empty())
                return ended(JobEnd::Failed, kFailed, {problem});

        // Skipped only when the limits are forced and nobody wants to see the figures.
        if (o.dryRun || o.showsEstimate || !o.limits.force)
            plan.estimate =
                estimateSearch(units_, UnitRange{plan.start.nextUnit, range_.end}, o.threads, o.sampleBudget, o.sieve);
        else if (o.sieve == SieveChoice::Always && tarn::sieveApplies(request_))
            plan.estimate.sieve.chosen = true;  // built unweighed, as asked
        plan.overLimit = limitProblem(plan.estimate, o.limits);
        // The space is checked only when the other limits hold, so one reason is reported at a
        // time.
        if (plan.overLimit.empty())
            plan.overLimit = spaceProblem(plan.estimate, o.outputPath,
                                          roomFor(o.outputPath, plan.start.fileLength, o.freeBytes),
                                          plan.start.fileLength, o.limits);
        // Told before any outcome below, so the observer sees the plan of a dry run or of a search
        // over its limits as well.
        observer.planned(plan);
        if (o.dryRun) {
            SearchJobResult r = ended(JobEnd::Estimated, plan.overLimit.empty() ? kDone : kRefused);
            r.plan = plan;
            return r;
        }
        if (!plan.overLimit.empty()) return ended(JobEnd::Refused, kRefused, {plan.overLimit});
        // Catches a stop that came during the checks or the estimate, while the output is still
        // unopened.
        if (const int s = pendingStop(); s != 0) {
            SearchJobResult r = ended(JobEnd::Stopped, exitStatusFor(s > 0 ? s : SIGINT));
            r.stopSignal = std::max(s, 0);
            r.plan = plan;
            r.outputPath = o.outputPath;
            return r;
        }
        return runUnitsInto(plan, observer);
    } catch (const OutputError& error) {
        return ended(JobEnd::Failed, kFailed, {error.what()});
    } catch (const std::runtime_error& error) {  // a journal that cannot be read
        return ended(JobEnd::Refused, kRefused, {error.what()});
    }
}

// Everything that can fail before the first line (the lock, the journal,
// the CSV) is tried before an old result is touched; files made here are
// removed again when a later one fails.
std::optional<JournalWriter> SearchJob::openBeside(const JobPlan& plan, const OutputFile& out) {
    const SearchJobOptions& o = options_;
    // Declared before the journal so that it is destroyed after it: on a failure the writer is
    // gone before its file is removed.
    CreatedFiles created;
    if (out.created()) created.add(o.outputPath);
    std::optional<JournalWriter> journal;
    // Standard output and files that are not regular get no journal, and later steps then receive
    // a null pointer.
    if (out.isRegularFile() && !o.standardOutput) {
        journal.emplace(o.resume ? JournalWriter::append(journalPath(o.outputPath))
                                 : JournalWriter::create(journalPath(o.outputPath)));
        if (journal->created()) created.add(journal->path());
    }
    if (!plan.csvPath.empty() && probeWritable(plan.csvPath)) created.add(plan.csvPath);
    // Reached only when every file could be opened; an exception before this line removes those
    // made here.
    created.keep();
    return journal;
}

// The file ready for the units: cut back to the checkpoint of a resume
// (dropping a unit cut short), or emptied with its header written and
// flushed at once (a search killed at any moment leaves a file that starts
// with it), and its journal begun.
void SearchJob::startFile(JobPlan& plan, OutputFile& out, JournalWriter* journal) {
    const SearchJobOptions& o = options_;
    const std::optional<CsvChoice> csv =
        plan.csvPath.empty() ? std::nullopt : std::optional<CsvChoice>(CsvChoice{plan.csvBom, plan.csvEnglish});
    if (o.resume) {
        out.resumeAt(plan.start.fileLength, resumePrefix_);
        // Records a CSV first asked for on this resume, so that a later resume finishes it without
        // being told. The journal exists here, since refusal() turns down --resume without a
        // regular file.
        if (csv && !journalHasCsv_) journal->noteCsv(*csv);
        return;
    }
    out.truncate(0);
    out.write(tarn::headerText(request_));
    out.write("\r\n");
    // The header is flushed before the journal begins, so the journal does not speak of bytes
    // still in the buffer.
    out.flush();
    // The first checkpoint includes the header, so a resume from it cuts back to the header line
    // and not to an empty file.
    plan.start.fileLength = out.length();
    plan.start.checksum = out.mark();
    if (journal) journal->begin(JournalIdentity{digest_, o.shard, o.shards, range_.first, range_.end}, csv, plan.start);
}

SearchJobResult SearchJob::runUnitsInto(JobPlan& plan, SearchJobObserver& observer) {
    const SearchJobOptions& o = options_;
    const auto began = std::chrono::steady_clock::now();
    PipelineResult result;
    uint64_t fileLength = 0;
    // Becomes true once startFile() has succeeded. It decides whether a failure reports the output
    // as touched and whether it may advise --resume.
    bool started = false;
    try {
        OutputFile out(o.outputPath, o.resume ? OutputFile::Mode::Keep : OutputFile::Mode::Claim);
        std::optional<JournalWriter> journal = openBeside(plan, out);
        JournalWriter* journalWriter = journal ? &*journal : nullptr;
        startFile(plan, out, journalWriter);
        started = true;
        observer.started(plan);
        PipelineOptions options;
        options.threads = o.threads;
        options.watchSignals = o.watchSignals;
        options.stopRequest = &stop_;
        options.interruptAfterUnits = o.interruptAfterUnits;
        // Built once the output is ready, so a stop during the build leaves
        // a file that resumes as one stopped before its first unit.
        std::unique_ptr<SieveMemory> sieveMemory;
        // Declared after sieveMemory, on whose words it is built, so it is destroyed before them.
        std::optional<tarn::SeedSieve> sieve;
        bool stoppedInBuild = false;
        // If the memory cannot be had, allocate() gives null and the search runs without the
        // sieve.
        if (plan.estimate.sieve.chosen && (sieveMemory = SieveMemory::allocate())) {
            sieve.emplace(sieveMemory->words());
            const SieveBuildHooks hooks{[this] { return pendingStop() != 0; },
                                        [&](double fraction) { observer.sieveProgress(fraction); },
                                        o.sieveWordsBuilt};
            stoppedInBuild = !buildSieve(request_, *sieve, o.threads, hooks);
            // Points at the local sieve, which outlives runUnits(). After a stopped build
            // runUnits() is not called, so a half-built sieve is never consulted.
            options.sieve.skip = &*sieve;
        }
        try {
            if (stoppedInBuild) {
                // No unit has run, so the result ends where it started; `complete` is not set, and
                // endState() reports a stop.
                result.last = plan.start;
                result.signal = std::max(pendingStop(), 0);
            } else {
                result = runUnits(units_, range_, plan.start, out, journalWriter, observer, options);
            }
        } catch (...) {
            // The observer hears that the units ended on the failing way too, once on either way,
            // before the error travels on.
            observer.unitsEnded();
            throw;
        }
        observer.unitsEnded();
        out.flush();
        // Comes after the flush, so that the journal calls the search finished only when its last
        // bytes have been handed over. A stopped search leaves it unfinished, which is what
        // --resume continues from.
        if (result.complete && journal) journal->finish(result.last);
        // Taken while the output is still open: it is closed at the end of this block.
        fileLength = out.length();
    } catch (const OutputError& error) {
        std::vector<std::string> messages{error.what()};
        if (started && !o.standardOutput && isRegularOrAbsent(o.outputPath))
            messages.push_back(o.outputPath + " keeps the whole work units written before; continue with --resume");
        SearchJobResult r = ended(JobEnd::Failed, kFailed, std::move(messages));
        r.outputTouched = started;
        return r;
    }
    SearchJobResult r = endState(plan, result, fileLength);
    // Counts from before the output was opened, the sieve's build included, but leaves out the CSV
    // below.
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // Runs after `out` is closed, because the CSV is made by reading the result file again. A
    // stopped search gets one too, of the rows it has.
    if (!plan.csvPath.empty()) {
        try {
            writeCsvFile(o.outputPath, plan.csvPath, CsvOptions{RowSelection{plan.csvEnglish}, false, plan.csvBom});
        } catch (const OutputError& error) {
            // The result file stands by now. If the search was complete, --resume with --format
            // csv finds the journal finished and writes just the CSV.
            return ended(JobEnd::Failed, kFailed, {error.what()});
        }
        r.csvPath = plan.csvPath;
    }
    return r;
}

// What the file holds once the units have ended.
SearchJobResult SearchJob::endState(const JobPlan& plan, const PipelineResult& result, uint64_t fileLength) const {
    SearchJobResult r = ended(result.complete ? JobEnd::Complete : JobEnd::Stopped, kDone);
    r.plan = plan;
    r.last = result.last;
    r.fileBytes = fileLength;
    r.outputTouched = true;
    r.outputPath = options_.outputPath;
    const auto seedsPerUnit = static_cast<uint64_t>(units_.seedsPerUnit());
    // `seeds` counts from the start of the slice, `seedsThisRun` from where this run began. For
    // units 100 to 200, resumed at 140 and stopped at 170, that is 70 and 30 units' worth, and 70
    // percent done.
    r.seeds = (result.last.nextUnit - range_.first) * seedsPerUnit;
    r.seedsThisRun = (result.last.nextUnit - plan.start.nextUnit) * seedsPerUnit;
    // An empty shard is fully done; the test also avoids a division by zero.
    r.percentDone = range_.size() == 0 ? 100.0
                                       : 100.0 * static_cast<double>(result.last.nextUnit - range_.first) /
                                             static_cast<double>(range_.size());
    // nextUnit is the first unit not done, so the last one done lies just before it. With none
    // done lastUnit keeps its default.
    if (result.last.nextUnit > range_.first) r.lastUnit = units_.point(result.last.nextUnit - 1);
    if (!result.complete) {
        r.stopSignal = result.signal;
        // A stop without a signal, such as one through stop_, exits as SIGINT would.
        r.exitStatus = exitStatusFor(result.signal != 0 ? result.signal : SIGINT);
    }
    return r;
}

}  // namespace tarn_cli
