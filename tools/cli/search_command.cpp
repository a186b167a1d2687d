#include "cli/search_command.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "common/native_file.hpp"
#include "common/processor_count.hpp"
#include "common/utf8_path.hpp"
#include "request/request_file.hpp"
#include "core_bridge/raw_arguments.hpp"
#include "engine/estimate.hpp"
#include "engine/human_units.hpp"
#include "engine/journal.hpp"
#include "engine/output_file.hpp"
#include "cli/progress_display.hpp"
#include "engine/request_digest.hpp"
#include "engine/result_table.hpp"
#include "search/request_decode.hpp"
#include "search/result_file.hpp"
#include "engine/stop_signals.hpp"
#include "engine/unit_pipeline.hpp"

namespace tarn_cli {
namespace {

using std::chrono::milliseconds;

constexpr int kDone = 0, kFailed = 1, kRefused = 2;
// Sampling before a search; `tarn check` looks longer for a finer figure.
constexpr milliseconds kSearchSample{250}, kCheckSample{1000};

// A loaded request and its units.
struct LoadedRequest {
    tarn_tools::TimecalcArgs args;
    tarn::SearchRequest request;
    std::string digest;
};

bool loadRequest(const std::string& path, LoadedRequest& out) {
    std::string error;
    if (!tarn_tools::loadRequestFile(path, out.args, error)) {
        std::fprintf(stderr, "tarn: %s\n", error.c_str());
        return false;
    }
    out.request = tarn::decodeRequest(tarn_tools::rawArguments(out.args));
    out.digest = requestDigest(out.args);
    return true;
}

// The mode as a request file names it.
const char* modeWord(tarn::SearchMode mode) {
    switch (mode) {
        case tarn::SearchMode::IvSearch: return "iv";
        case tarn::SearchMode::IvPidSearch: return "iv-pid";
        case tarn::SearchMode::WindowSearch: return "window";
        case tarn::SearchMode::PatternSearch: return "pattern";
        case tarn::SearchMode::ShuffleMatchSearch: return "shuffle";
        case tarn::SearchMode::LcgIvNatureSearch: return "lcg-iv";
        case tarn::SearchMode::InheritanceSearch: return "inheritance";
    }
    return "?";
}

int resolvedThreads(int requested) { return requested > 0 ? requested : availableCpus(); }

std::string pointText(const UnitPoint& p) {
    char time[24];
    if (p.second >= 0)
        std::snprintf(time, sizeof time, " %02d:%02d:%02d", p.hour, p.minute, p.second);
    else
        std::snprintf(time, sizeof time, " %02d:%02d", p.hour, p.minute);
    return formatDate(p.date) + time;
}

// Why the output cannot be written, without creating or changing anything;
// empty when it looks writable.
std::string outputProblem(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path p = tarn_tools::utf8Path(path);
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
    return {};
}

bool isRegularOrAbsent(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(tarn_tools::utf8Path(path), ec);
    return !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
}

// The refusal message when the estimate is over a limit; empty otherwise.
std::string limitProblem(const Estimate& e, const SizeLimits& limits) {
    if (limits.force) return {};
    const bool tooLong = e.seconds > limits.maxSeconds, tooLarge = e.outputBytes > limits.maxBytes;
    if (!tooLong && !tooLarge) return {};
    const std::string time = "take about " + formatDuration(e.seconds) + " on " + std::to_string(e.threads) +
                             (e.threads == 1 ? " thread" : " threads");
    const std::string size = "write about " + formatBytes(e.outputBytes);
    std::string what = "this search would ";
    if (tooLong) what += time + ", over the limit of " + formatDuration(limits.maxSeconds);
    if (tooLong && tooLarge) what += ", and ";
    if (tooLarge) what += size + ", over the limit of " + formatBytes(limits.maxBytes);
    if (!tooLong) what += " (and " + time + ")";
    if (!tooLarge) what += " (and " + size + ")";
    return what + "; narrow the request, split it with --shard K/N (each shard is checked by itself), " +
           "raise the limits with --max-time and --max-size, or give --force";
}

void printEstimateLine(const Estimate& e) {
    std::fprintf(stderr, "tarn: %s seeds in %s work unit%s on %d %s: %s%s lines, %s, %s%s\n",
                 formatCount(e.size.seeds).c_str(), formatCount(e.size.units).c_str(), e.size.units == 1 ? "" : "s", e.threads,
                 e.threads == 1 ? "thread" : "threads", e.exact ? "" : "about ",
                 formatCount(static_cast<uint64_t>(e.lines + 0.5)).c_str(),
                 formatBytes(e.outputBytes).c_str(), formatDuration(e.seconds).c_str(),
                 e.exact ? " (measured on the whole search)" : "");
}

void printEstimate(const std::string& requestPath, const LoadedRequest& r, const WorkUnits& units, const Estimate& e) {
    const auto& s = e.size;
    std::printf("request   %s: mode %s%s\n", requestPath.c_str(), modeWord(r.request.mode()),
                r.request.keySearch ? ", with held keys" : "");
    if (units.dayCount() > 0)
        std::printf("days      %s (%s to %s)\n", formatCount(units.dayCount()).c_str(),
                    formatDate(walkDays(r.request).front()).c_str(), formatDate(walkDays(r.request).back()).c_str());
    std::printf("seconds   %s a day\n", formatCount(static_cast<uint64_t>(s.secondsPerDay)).c_str());
    std::printf("keys      %s key combination%s a second\n", formatCount(static_cast<uint64_t>(s.keyCombinations)).c_str(),
                s.keyCombinations == 1 ? "" : "s");
    std::printf("Timer0    %s value%s\n", formatCount(static_cast<uint64_t>(s.timer0Values)).c_str(),
                s.timer0Values == 1 ? "" : "s");
    std::printf("seeds     %s in %s work unit%s (one a %s of a day)\n", formatCount(s.seeds).c_str(),
                formatCount(s.units).c_str(), s.units == 1 ? "" : "s", units.unitsAreSeconds() ? "second" : "minute");
    std::printf("sample    %s seeds, %s lines in %s on %d thread%s%s\n", formatCount(e.sampleSeeds).c_str(),
                formatCount(e.sampleLines).c_str(), formatDuration(e.sampleSeconds).c_str(), e.threads,
                e.threads == 1 ? "" : "s", e.exact ? " (the whole search)" : "");
    std::printf("lines     %s%s\n", e.exact ? "" : "about ", formatCount(static_cast<uint64_t>(e.lines + 0.5)).c_str());
    std::printf("time      %s%s on %d thread%s (%s seeds/s)\n", e.exact ? "" : "about ", formatDuration(e.seconds).c_str(),
                e.threads, e.threads == 1 ? "" : "s", formatRate(e.seedsPerSecond).c_str());
    std::printf("output    %s%s\n", e.exact ? "" : "about ", formatBytes(e.outputBytes).c_str());
}

// Converts the finished (or stopped) result file into UTF-8 CSV beside it.
bool writeCsvBeside(const std::string& outputPath) {
    const std::string csvPath = csvPathFor(outputPath);
    std::ofstream csv(tarn_tools::utf8Path(csvPath), std::ios::binary | std::ios::trunc);
    if (!csv) {
        std::fprintf(stderr, "tarn: cannot create %s: %s\n", csvPath.c_str(), describeOpenFailure(csvPath, errno).c_str());
        return false;
    }
    writeCsv(outputPath, csv);
    csv.flush();
    if (!csv) {
        std::fprintf(stderr, "tarn: cannot write %s\n", csvPath.c_str());
        return false;
    }
    return true;
}

// Where a resumed search starts: the journal's last checkpoint, after the
// journal has been matched against this request and slice. Empty message
// when it may go on.
std::string matchJournal(const JournalState& j, const std::string& digest, const SearchOptions& o, UnitRange range) {
    const std::string journal = journalPath(o.outputPath);
    if (j.identity.digest != digest)
        return journal + " belongs to another request (or another version of tarn): resuming would mix two "
                         "searches in one file (start afresh without --resume)";
    if (j.identity.shard != o.shard || j.identity.shards != o.shards)
        return journal + " is of shard " + std::to_string(j.identity.shard) + "/" + std::to_string(j.identity.shards) +
               ", not " + std::to_string(o.shard) + "/" + std::to_string(o.shards);
    if (j.identity.firstUnit != range.first || j.identity.endUnit != range.end || j.last.nextUnit < range.first ||
        j.last.nextUnit > range.end)
        return journal + " does not match the work units of this request";
    return {};
}

}  // namespace

int availableCpus() { return tarn_tools::usableProcessorCount(); }

std::string csvPathFor(const std::string& outputPath) {
    const std::filesystem::path p = tarn_tools::utf8Path(outputPath);
    if (p.extension() == ".txt") return tarn_tools::utf8String(std::filesystem::path(p).replace_extension(".csv"));
    return outputPath + ".csv";
}

int checkCommand(const std::string& requestPath, int threads, const SizeLimits& limits) {
    LoadedRequest r;
    if (!loadRequest(requestPath, r)) return kRefused;
    const WorkUnits units(r.request);
    const UnitRange range{0, units.count()};
    const Estimate e = estimateSearch(units, range, resolvedThreads(threads), kCheckSample);
    printEstimate(requestPath, r, units, e);
    if (const std::string problem = limitProblem(e, limits); !problem.empty()) {
        std::printf("limits    over: %s\n", problem.c_str());
        return kRefused;
    }
    std::printf("limits    within (%s of work, %s of output)\n", formatDuration(limits.maxSeconds).c_str(),
                formatBytes(limits.maxBytes).c_str());
    return kDone;
}

namespace {

// How a resumed search starts: the journal's last checkpoint, after the
// journal and the file have been matched against this request and slice.
// Returns an exit status when it must not go on (kDone: already finished).
std::optional<int> resumePoint(const SearchOptions& o, const std::string& digest, UnitRange range, Checkpoint& start) {
    const std::string journalFile = journalPath(o.outputPath);
    const auto journal = readJournal(journalFile);
    if (!journal) {
        std::fprintf(stderr, "tarn: nothing to resume: %s does not exist\n", journalFile.c_str());
        return kRefused;
    }
    if (const std::string problem = matchJournal(*journal, digest, o, range); !problem.empty()) {
        std::fprintf(stderr, "tarn: %s\n", problem.c_str());
        return kRefused;
    }
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(tarn_tools::utf8Path(o.outputPath), ec);
    if (ec) {
        std::fprintf(stderr, "tarn: cannot resume: %s is missing (start afresh without --resume)\n",
                     o.outputPath.c_str());
        return kRefused;
    }
    if (journal->finished && size != journal->last.fileLength) {
        std::fprintf(stderr, "tarn: cannot resume: %s was changed after its search finished\n", o.outputPath.c_str());
        return kRefused;
    }
    if (size < journal->last.fileLength) {
        std::fprintf(stderr, "tarn: cannot resume: %s holds %s bytes, fewer than the %s its journal recorded\n",
                     o.outputPath.c_str(), formatCount(size).c_str(), formatCount(journal->last.fileLength).c_str());
        return kRefused;
    }
    if (journal->finished) {
        if (!o.quiet)
            std::fprintf(stderr, "tarn: %s is already finished (%s lines)\n", o.outputPath.c_str(),
                         formatCount(journal->last.lines).c_str());
        return kDone;
    }
    start = journal->last;
    return std::nullopt;
}

// Refusals that need neither the estimate nor the file opened.
std::optional<int> refuseOutput(const SearchOptions& o, const std::string& digest) {
    if (std::error_code ec; std::filesystem::equivalent(tarn_tools::utf8Path(o.requestPath), tarn_tools::utf8Path(o.outputPath), ec)) {
        std::fprintf(stderr, "tarn: the output %s is the request file itself\n", o.outputPath.c_str());
        return kRefused;
    }
    if ((o.sharded || o.resume) && !isRegularOrAbsent(o.outputPath)) {
        std::fprintf(stderr, "tarn: %s is not a regular file: %s needs one for its journal\n", o.outputPath.c_str(),
                     o.sharded ? "--shard" : "--resume");
        return kRefused;
    }
    // Starting afresh over an interrupted run of this very request would
    // throw its work away; that takes a deliberate step.
    if (!o.resume) {
        const auto journal = readJournal(journalPath(o.outputPath));
        if (journal && !journal->finished && journal->identity.digest == digest &&
            std::filesystem::exists(tarn_tools::utf8Path(o.outputPath))) {
            std::fprintf(stderr,
                         "tarn: %s holds an interrupted run of this request: continue it with --resume, or delete "
                         "%s to start afresh\n",
                         o.outputPath.c_str(), journalPath(o.outputPath).c_str());
            return kRefused;
        }
    }
    return std::nullopt;
}

// The file ready for the units: cut back to the checkpoint of a resume, or
// emptied with its header written and flushed at once (a search killed at
// any moment leaves a file that starts with it), and its journal.
std::unique_ptr<JournalWriter> startOutput(const SearchOptions& o, const LoadedRequest& r, UnitRange range,
                                           OutputFile& out, Checkpoint& start) {
    const std::string journalFile = journalPath(o.outputPath);
    if (o.resume) {
        out.truncate(start.fileLength);  // drops a unit cut short
        return std::make_unique<JournalWriter>(journalFile);
    }
    out.write(tarn::headerText(r.request));
    out.write("\r\n");
    out.flush();
    start.fileLength = out.length();
    if (!out.isRegularFile()) return nullptr;
    return std::make_unique<JournalWriter>(journalFile,
                                           JournalIdentity{r.digest, o.shard, o.shards, range.first, range.end}, start);
}

// The summary line, and the exit status of the finished or stopped search.
int reportEnd(const SearchOptions& o, const WorkUnits& units, UnitRange range, const Checkpoint& start,
              const PipelineResult& result, int threads, double elapsed, uint64_t fileLength) {
    if (result.complete) {
        const uint64_t seeds = (result.last.nextUnit - start.nextUnit) * static_cast<uint64_t>(units.seedsPerUnit());
        if (!o.quiet)
            std::fprintf(stderr, "tarn: done: %s seeds, %s lines in %s on %d thread%s; %s (%s)\n",
                         formatCount(seeds).c_str(), formatCount(result.last.lines).c_str(),
                         formatDuration(elapsed).c_str(), threads, threads == 1 ? "" : "s", o.outputPath.c_str(),
                         formatBytes(static_cast<double>(fileLength)).c_str());
        return kDone;
    }
    const std::string where = result.last.nextUnit > range.first
                                  ? "after " + pointText(units.point(result.last.nextUnit - 1))
                                  : std::string("before its first work unit");
    const double percent = range.size() == 0 ? 100.0
                                             : 100.0 * static_cast<double>(result.last.nextUnit - range.first) /
                                                   static_cast<double>(range.size());
    const int signal = result.signal != 0 ? result.signal : SIGINT;
    std::fprintf(stderr, "tarn: stopped by %s %s (%.1f%% of seeds): %s lines in %s; continue with --resume\n",
                 stopName(signal), where.c_str(), percent,
                 formatCount(result.last.lines).c_str(), o.outputPath.c_str());
    return exitStatusFor(signal);
}

}  // namespace

int searchCommand(const SearchOptions& o) {
    installStopHandlers();
    LoadedRequest r;
    if (!loadRequest(o.requestPath, r)) return kRefused;
    const WorkUnits units(r.request);
    const UnitRange range = shardRange(units.count(), o.shard, o.shards);
    const int threads = resolvedThreads(o.threads);

    if (const auto status = refuseOutput(o, r.digest)) return *status;
    Checkpoint start{range.first, 0, 0};
    if (o.resume)
        if (const auto status = resumePoint(o, r.digest, range, start)) return *status;
    if (!o.dryRun)
        if (const std::string problem = outputProblem(o.outputPath); !problem.empty()) {
            std::fprintf(stderr, "tarn: %s\n", problem.c_str());
            return kFailed;
        }

    const Estimate e = estimateSearch(units, UnitRange{start.nextUnit, range.end}, threads,
                                      o.dryRun ? kCheckSample : kSearchSample);
    const std::string overLimit = limitProblem(e, o.limits);
    if (o.dryRun) {
        printEstimate(o.requestPath, r, units, e);
        if (!overLimit.empty()) std::printf("limits    over: %s\n", overLimit.c_str());
        return overLimit.empty() ? kDone : kRefused;
    }
    if (!overLimit.empty()) {
        std::fprintf(stderr, "tarn: %s\n", overLimit.c_str());
        return kRefused;
    }
    if (const int s = stopSignal(); s != 0) {
        std::fprintf(stderr, "tarn: stopped by %s before the search began; nothing written\n",
                     stopName(s));
        return exitStatusFor(s);
    }
    if (!o.quiet) printEstimateLine(e);

    const auto began = std::chrono::steady_clock::now();
    PipelineResult result;
    uint64_t fileLength = 0;
    bool journalStarted = false;
    try {
        OutputFile out(o.outputPath, o.resume ? OutputFile::Mode::Keep : OutputFile::Mode::Replace);
        const std::unique_ptr<JournalWriter> journal = startOutput(o, r, range, out, start);
        journalStarted = journal != nullptr;
        ProgressDisplay progress(ProgressDisplay::styleFor(stderr, o.quiet), range.size(),
                                 static_cast<uint64_t>(units.seedsPerUnit()), start.nextUnit - range.first);
        PipelineOptions options;
        options.threads = threads;
        if (const char* hook = std::getenv("TARN_INTERRUPT_AFTER_UNITS"))
            options.interruptAfterUnits = std::strtoull(hook, nullptr, 10);
        try {
            result = runUnits(units, range, start, out, journal.get(), progress, options);
        } catch (...) {
            progress.end();
            throw;
        }
        progress.end();
        out.flush();
        if (result.complete && journal) journal->finish(result.last);
        fileLength = out.length();
    } catch (const OutputError& error) {
        std::fprintf(stderr, "tarn: %s\n", error.what());
        if (journalStarted)
            std::fprintf(stderr, "tarn: %s keeps the whole work units written before; continue with --resume\n",
                         o.outputPath.c_str());
        return kFailed;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (o.csv && !writeCsvBeside(o.outputPath)) return kFailed;
    return reportEnd(o, units, range, start, result, threads, elapsed, fileLength);
}

}  // namespace tarn_cli
