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

// A file system of no size at all (/proc, /sys) takes no new file, though
// its folders look writable to root: tried with a file made and removed at
// once. Empty when files can be made there.
std::string noFilesIn(const std::string& folder) {
    std::error_code ec;
    const auto space = std::filesystem::space(tarn_tools::utf8Path(folder), ec);
    if (ec || space.capacity != 0) return {};
    std::string probe = tarn_tools::utf8String(tarn_tools::utf8Path(folder) / ".tarn-probe-XXXXXX");
    if (tarn_tools::createUniqueFile(probe, probe)) {
        tarn_tools::removeFile(probe);
        return {};
    }
    return std::string("no file can be made in ") + folder + " (" + std::strerror(errno) + ")";
}

// Why the output cannot be written, without creating or changing anything;
// empty when it looks writable.
std::string outputProblem(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path p = tarn_tools::utf8Path(path);
    if (auto link = danglingLink(path)) return *link;
    if (fs::is_directory(p, ec)) return "cannot create " + path + ": it is a directory";
    if (fs::exists(p, ec)) {
        if (!tarn_tools::mayWrite(path, false)) return "cannot write " + path + ": " + std::strerror(errno);
        return {};
    }
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string folderName = tarn_tools::utf8String(folder);
    if (!fs::exists(folder, ec)) return "cannot create " + path + ": the folder " + folderName + " does not exist";
    if (!fs::is_directory(folder, ec)) return "cannot create " + path + ": " + folderName + " is not a folder";
    if (!tarn_tools::mayWrite(folderName, true))
        return "cannot create " + path + ": " + std::strerror(errno) + " (folder " + folderName + ")";
    if (const std::string why = noFilesIn(folderName); !why.empty()) return "cannot create " + path + ": " + why;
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

// One line for a journal that vouches for no byte (killed between creating
// or emptying it and writing its first checkpoint).
std::string vouchlessNote(const std::string& journal, const std::string& what, const std::string& output) {
    return journal + " is " + (what == "empty" ? "empty" : "cut short before its first checkpoint") +
           " (a search stopped as it began) and vouches for nothing in " + output + ": the search starts afresh";
}

// Another search as its journal names it.
std::string searchNamed(const JournalState& j) {
    std::string text = "the request with digest " + j.identity.digest.substr(0, 16);
    if (j.identity.shards > 1) text += ", shard " + std::to_string(j.identity.shard) + "/" + std::to_string(j.identity.shards);
    return text;
}

// What a resume cuts off: the bytes from the last checkpoint that verifies,
// redone, and why they are not trusted.
std::string cutBackNote(const std::string& output, const ByteRange& doubtful, bool beyondEnd, uint64_t size,
                        const Checkpoint& kept, const Checkpoint& last) {
    const std::string why = beyondEnd ? output + " ends at byte " + formatCount(size) + ", before its journal's checkpoint at " +
                                            formatCount(doubtful.to) + " (cut short, or lost in a power cut)"
                                      : describeRange(doubtful, output) +
                                            " no longer hold what the search wrote (edited, or lost in a power cut)";
    return why + ": cut back to the last checkpoint that verifies, redoing " +
           countOf(last.nextUnit - kept.nextUnit, "work unit") + " (" +
           formatBytes(static_cast<double>(last.fileLength - kept.fileLength)) + ")";
}

// A CSV beside a result of `lines` lines is whole when it holds their rows
// and its header row, the last one ended (a CSV cut short by a kill or a
// full disk ends mid-row or has too few). A result line holds no line end,
// so each row is one.
bool csvIsWhole(const std::string& path, uint64_t lines) {
    tarn_tools::NativeFile file;
    if (!file.open(path, tarn_tools::NativeFile::Open::Read)) return false;
    std::string block(1 << 20, '\0');
    uint64_t ends = 0;
    char lastByte = 0;
    for (long long n; (n = file.readSome(block.data(), block.size())) > 0;) {
        ends += static_cast<uint64_t>(std::count(block.data(), block.data() + n, '\n'));
        lastByte = block[static_cast<std::size_t>(n - 1)];
    }
    return lastByte == '\n' && ends == lines + 1;
}

// Where a resumed search starts, after the journal has been matched against
// this request and slice. Empty message when it may go on.
std::string matchJournal(const JournalState& j, const std::string& digest, const SearchJobOptions& o,
                         UnitRange range) {
    const std::string journal = journalPath(o.outputPath);
    if (j.identity.digest != digest)
        // A fresh start over an unfinished run is refused too, so the way out
        // named here is the one that works.
        return journal + " belongs to another request (or another version of tarn): resuming would mix two "
                         "searches in one file (" +
               (j.finished ? std::string("give --overwrite without --resume to replace it, or choose another --output")
                           : "resume it with the request it was started with, or delete " + journal +
                                 " to start afresh") +
               ")";
    if (j.identity.shard != o.shard || j.identity.shards != o.shards)
        return journal + " is of shard " + std::to_string(j.identity.shard) + "/" + std::to_string(j.identity.shards) +
               ", not " + std::to_string(o.shard) + "/" + std::to_string(o.shards) + ": resume it with --shard " +
               std::to_string(j.identity.shard) + "/" + std::to_string(j.identity.shards) +
               (j.identity.shards == 1 ? " or without --shard" : "");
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
    if (!o.resume) return freshStartProblem();
    return std::nullopt;
}

// A search started without --resume over what another run left. An
// interrupted run's work, or a finished result of another search, is
// replaced only with --overwrite; its own finished result is checked as a
// resume checks it and kept. A CSV beside the output that no journal of
// this search vouches for is of another search: a new result is not left
// beside it.
std::optional<std::string> SearchJob::freshStartProblem() {
    SearchJobOptions& o = options_;
    namespace fs = std::filesystem;
    const std::string journalFile = journalPath(o.outputPath);
    const JournalFile found = loadJournal(journalFile);
    if (found.kind == JournalFile::Kind::Vouchless) notes_.push_back(vouchlessNote(journalFile, found.what, o.outputPath));
    const JournalState* j = found.state ? &*found.state : nullptr;
    const bool ours = j != nullptr && j->identity.digest == digest_ && j->identity.shard == o.shard &&
                      j->identity.shards == o.shards;
    std::error_code ec;
    if (j != nullptr && fs::exists(tarn_tools::utf8Path(o.outputPath), ec)) {
        if (j->finished && ours && !o.overwrite) {
            o.resume = true;  // checked, and its CSV finished, as a resume does
            return std::nullopt;
        }
        if (!o.overwrite) {
            if (j->finished)
                return o.outputPath + " holds the finished result of another search (" + searchNamed(*j) + ", in " +
                       journalFile + "): choose another --output, or give --overwrite to replace it";
            // Starting afresh over an interrupted run would throw its work
            // away; that takes a deliberate step, whichever request it was.
            if (ours)
                return o.outputPath + " holds an interrupted run of this request: continue it with --resume, or " +
                       "delete " + journalFile + " (or give --overwrite) to start afresh";
            return o.outputPath + " holds an interrupted run of another request (" + journalFile + "): delete " +
                   journalFile + " to start afresh over it (or give --overwrite), or choose another --output";
        }
    }
    if (!o.overwrite && !o.csv && !ours && !o.standardOutput) {
        const std::string csv = csvPathFor(o.outputPath);
        if (fs::exists(tarn_tools::utf8Path(csv), ec))
            return csv + " is the CSV of another search: a new " + o.outputPath +
                   " beside it would pass for its result; choose another --output, or give --overwrite to remove it";
    }
    return std::nullopt;
}

// How a resumed search starts: the last checkpoint of its journal that the
// file still holds, after the journal has been matched against this
// request and slice and the file's bytes against its checksums (one read of
// the file). What does not verify is cut off and redone, and said so. A
// result when it must not go on (AlreadyFinished included).
std::optional<SearchJobResult> SearchJob::resumePoint(JobPlan& plan) {
    const SearchJobOptions& o = options_;
    const std::string journalFile = journalPath(o.outputPath);
    const JournalFile found = loadJournal(journalFile);
    if (found.kind == JournalFile::Kind::Missing)
        return ended(JobEnd::Refused, kRefused, {"nothing to resume: " + journalFile + " does not exist"});
    if (found.kind == JournalFile::Kind::Vouchless) {
        notes_.push_back(vouchlessNote(journalFile, found.what, o.outputPath));
        startAfresh(plan);
        return std::nullopt;
    }
    const JournalState& journal = *found.state;
    if (const std::string problem = matchJournal(journal, digest_, o, range_); !problem.empty())
        return ended(JobEnd::Refused, kRefused, {problem});
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(tarn_tools::utf8Path(o.outputPath), ec);
    if (ec)
        return ended(JobEnd::Refused, kRefused,
                     {"cannot resume: " + o.outputPath + " is missing (start afresh without --resume)"});
    if (const std::string cut = cutRecordNote(journalFile, found); !cut.empty()) notes_.push_back(cut);
    const Checkpoint& last = journal.last();
    // Bytes after a finished result are no search's: someone's, kept.
    if (journal.finished && size > last.fileLength)
        return ended(JobEnd::Refused, kRefused,
                     {"cannot resume: " + o.outputPath + " was changed after its search finished (" +
                      formatCount(size) + " bytes, its journal says " + formatCount(last.fileLength) + ")",
                      "choose another --output, or give --overwrite to search afresh into it"});
    TrustedPrefix trusted = trustedPrefix(o.outputPath, journal.checkpoints, size);
    if (!trusted.last)
        return ended(JobEnd::Refused, kRefused,
                     {"cannot resume: " + o.outputPath + " holds " + formatCount(size) + " bytes, and not even the " +
                          formatCount(journal.checkpoints.front().fileLength) +
                          " of its first checkpoint are what the search wrote",
                      "start afresh: delete " + journalFile + " and run the search again"});
    const std::size_t keep = *trusted.last;
    const Checkpoint& point = journal.checkpoints[keep];
    if (keep + 1 < journal.checkpoints.size())
        notes_.push_back(cutBackNote(o.outputPath, *trusted.doubtful, trusted.beyondEnd, size, point, last));
    else if (journal.finished)
        return finishedResult(journal, size);
    plan.start = point;
    resumePrefix_ = trusted.prefix;
    journalKept_ = keep + 1 < journal.checkpoints.size() ? journal.recordEnds[keep] : found.trusted;
    // A run that wrote a CSV finishes it, as it was asked for then.
    journalHasCsv_ = journal.csv && journal.csvRecordEnd <= journalKept_;
    if (!o.csv && journal.csv) {
        plan.csvPath = csvPathFor(o.outputPath);
        plan.csvBom = journal.csvBom;
        plan.csvEnglish = journal.csvEnglish;
    }
    return std::nullopt;
}

// A journal that vouches for nothing: the search starts as if it had none.
void SearchJob::startAfresh(JobPlan& plan) {
    options_.resume = false;
    plan.resuming = false;
    plan.start = Checkpoint{range_.first, 0, 0};
}

// A resume of a finished result whose bytes all verify: nothing to run.
// Its CSV is made when it is asked for now (--format csv), or when the run
// had one and it is missing or cut short (a kill during it, by a tarn that
// recorded "finished" before it).
std::optional<SearchJobResult> SearchJob::finishedResult(const JournalState& journal, uint64_t size) {
    const SearchJobOptions& o = options_;
    SearchJobResult r = ended(JobEnd::AlreadyFinished, kDone);
    r.last = journal.last();
    r.fileBytes = size;
    r.outputPath = o.outputPath;
    r.messages = notes_;
    const std::string csvPath = csvPathFor(o.outputPath);
    const bool remake = o.csv || (journal.csv && !csvIsWhole(csvPath, journal.last().lines));
    if (!remake) return r;
    const bool english = o.csv ? o.csvEnglish : journal.csvEnglish;
    const bool bom = o.csv ? o.csvBom : journal.csvBom;
    try {
        writeCsvFile(o.outputPath, csvPath, CsvOptions{RowSelection{english}, false, bom});
    } catch (const OutputError& error) {
        return ended(JobEnd::Failed, kFailed, {error.what()});
    }
    r.csvPath = csvPath;
    return r;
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
        plan.units = &units_;
        plan.range = range_;
        plan.start = Checkpoint{range_.first, 0, 0};
        plan.resuming = o.resume;
        plan.threads = o.threads;
        if (o.csv) plan.csvPath = csvPathFor(o.outputPath);
        plan.csvBom = o.csvBom;
        plan.csvEnglish = o.csvEnglish;
        if (o.resume)
            if (auto stop = resumePoint(plan)) return *stop;
        plan.warnings = notes_;
        if (o.shards > 1 && static_cast<std::size_t>(o.shards) > units_.count())
            plan.warnings.push_back(emptyShardsWarning(o.shards, units_.count(), range_.size() == 0));
        if (!o.dryRun)
            if (const std::string problem = outputProblem(o.outputPath); !problem.empty())
                return ended(JobEnd::Failed, kFailed, {problem});

        if (o.dryRun || o.showsEstimate || !o.limits.force)
            plan.estimate =
                estimateSearch(units_, UnitRange{plan.start.nextUnit, range_.end}, o.threads, o.sampleBudget, o.sieve);
        else if (o.sieve == SieveChoice::Always && tarn::sieveApplies(request_))
            plan.estimate.sieve.chosen = true;  // built unweighed, as asked
        plan.overLimit = limitProblem(plan.estimate, o.limits);
        if (plan.overLimit.empty())
            plan.overLimit = spaceProblem(plan.estimate, o.outputPath,
                                          roomFor(o.outputPath, plan.start.fileLength, o.freeBytes),
                                          plan.start.fileLength, o.limits);
        observer.planned(plan);
        if (o.dryRun) {
            SearchJobResult r = ended(JobEnd::Estimated, plan.overLimit.empty() ? kDone : kRefused);
            r.plan = plan;
            return r;
        }
        if (!plan.overLimit.empty()) return ended(JobEnd::Refused, kRefused, {plan.overLimit});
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
    CreatedFiles created;
    if (out.created()) created.add(o.outputPath);
    std::optional<JournalWriter> journal;
    if (out.isRegularFile() && !o.standardOutput) {
        journal.emplace(o.resume ? JournalWriter::append(journalPath(o.outputPath), journalKept_)
                                 : JournalWriter::create(journalPath(o.outputPath)));
        if (journal->created()) created.add(journal->path());
    }
    if (!plan.csvPath.empty() && probeWritable(plan.csvPath)) created.add(plan.csvPath);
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
        if (csv && !journalHasCsv_) journal->noteCsv(*csv);
        return;
    }
    out.truncate(0);
    // A CSV beside it is of the old result (or was let go by --overwrite):
    // the new search's is written when it ends.
    if (journal) tarn_tools::removeFile(csvPathFor(o.outputPath));
    out.write(tarn::headerText(request_));
    out.write("\r\n");
    out.syncData();  // the header is on the disk before the journal vouches for it
    plan.start.fileLength = out.length();
    plan.start.checksum = out.mark();
    if (!journal) return;
    journal->begin(JournalIdentity{digest_, o.shard, o.shards, range_.first, range_.end}, csv, plan.start);
    journal->sync();
}

SearchJobResult SearchJob::runUnitsInto(JobPlan& plan, SearchJobObserver& observer) {
    const SearchJobOptions& o = options_;
    const auto began = std::chrono::steady_clock::now();
    PipelineResult result;
    uint64_t fileLength = 0;
    bool started = false;
    std::optional<JournalWriter> journal;
    try {
        OutputFile out(o.outputPath, o.resume ? OutputFile::Mode::Keep : OutputFile::Mode::Claim);
        if (auto opened = openBeside(plan, out)) journal.emplace(std::move(*opened));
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
        std::optional<tarn::SeedSieve> sieve;
        bool stoppedInBuild = false;
        if (plan.estimate.sieve.chosen && (sieveMemory = SieveMemory::allocate())) {
            sieve.emplace(sieveMemory->words());
            const SieveBuildHooks hooks{[this] { return pendingStop() != 0; },
                                        [&](double fraction) { observer.sieveProgress(fraction); },
                                        o.sieveWordsBuilt};
            stoppedInBuild = !buildSieve(request_, *sieve, o.threads, hooks);
            options.sieve.skip = &*sieve;
        }
        try {
            if (stoppedInBuild) {
                result.last = plan.start;
                result.signal = std::max(pendingStop(), 0);
            } else {
                result = runUnits(units_, range_, plan.start, out, journalWriter, observer, options);
            }
        } catch (...) {
            observer.unitsEnded();
            throw;
        }
        observer.unitsEnded();
        out.flush();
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
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    try {
        if (!plan.csvPath.empty()) {
            writeCsvFile(o.outputPath, plan.csvPath, CsvOptions{RowSelection{plan.csvEnglish}, false, plan.csvBom});
            r.csvPath = plan.csvPath;
        }
        // Finished once every file the search promised is whole.
        if (result.complete && journal) {
            journal->finish(result.last);
            journal->sync();
        }
    } catch (const OutputError& error) {
        std::vector<std::string> messages{error.what()};
        if (result.complete)
            messages.push_back(o.outputPath + " is whole; --resume " +
                               (plan.csvPath.empty() ? std::string("finishes it") : "writes its CSV " + plan.csvPath));
        return ended(JobEnd::Failed, kFailed, std::move(messages));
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
