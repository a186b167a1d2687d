/*
 * Implements the search and check commands around the engine. Both load the request file first and
 * refuse with status 2 when that fails. The check command estimates directly, prints a report on
 * standard output and compares it with the limits. The search command hands the request to a
 * SearchJob, which calls back into SearchPrinter for the plan, the start, the sieve's progress,
 * the ticks and the end of the units; the result it returns then selects the closing text. Notes
 * about a running search go to stderr, while estimate reports go to standard output.
 */
#include "cli/search_command.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/kernel_choice.hpp"
#include "cli/progress_display.hpp"
#include "common/terminal_text.hpp"
#include "core_bridge/raw_arguments.hpp"
#include "engine/estimate.hpp"
#include "engine/human_units.hpp"
#include "engine/search_job.hpp"
#include "engine/stop_signals.hpp"
#include "request/request_file.hpp"
#include "search/request_decode.hpp"

namespace tarn_cli {
namespace {

// A file name or a message holding one, escaped for the terminal: names
// come from globs and folders as well as from the user's typing.
std::string shown(const std::string& text) { return tarn_tools::terminalText(text); }

using std::chrono::milliseconds;
// The wording of counts, sizes, times and dates, used on almost every line here.
using tarn_engine::countOf, tarn_engine::formatBytes, tarn_engine::formatCount, tarn_engine::formatDate,
    tarn_engine::formatDuration, tarn_engine::formatRate;

// kRefused covers a request that does not load and, in checkCommand, an estimate over the limits.
// A search that got as far as its job returns the job's own status instead.
constexpr int kDone = 0, kRefused = 2;
// Sampling before a search; `tarn check` looks longer for a finer figure.
constexpr milliseconds kSearchSample{250}, kCheckSample{1000};

// Prints the reason itself on failure, so callers only have to return kRefused. args is meant for
// use only after true.
bool loadRequest(const std::string& path, tarn_tools::TimecalcArgs& args) {
    std::string error;
    if (!tarn_request::loadRequestFile(path, args, error)) {
        std::fprintf(stderr, "tarn: %s\n", tarn_tools::terminalText(error, true).c_str());
        return false;
    }
    return true;
}

// The mode as a request file names it.
const char* modeWord(tarn::SearchMode mode) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new mode here. The "?" is reached only by a value that matches no case.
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

// A negative second marks a unit that is a whole minute, and the seconds are then left out: hour
// 9, minute 5 gives " 09:05", and with second 7 it gives " 09:05:07". The leading space separates
// the time from the date.
std::string pointText(const tarn_engine::UnitPoint& p) {
    char time[24];
    if (p.second >= 0)
        std::snprintf(time, sizeof time, " %02d:%02d:%02d", p.hour, p.minute, p.second);
    else
        std::snprintf(time, sizeof time, " %02d:%02d", p.hour, p.minute);
    return formatDate(p.date) + time;
}

// ", building the seed sieve first (about 4 s)" when it is chosen.
std::string sieveClause(const tarn_engine::Estimate& e) {
    // The build time is quoted only for a plan that was weighed; a sieve chosen without weighing
    // is announced with no figure.
    if (!e.sieve.chosen) return "";
    if (!e.sieve.weighed) return ", building the seed sieve first";
    return ", building the seed sieve first (about " + formatDuration(e.sieve.buildSeconds) + ")";
}

// Lines are an estimate held as a fraction, so adding 0.5 before the cast rounds to the nearest
// whole: 12.6 becomes 13.1 and prints as 13. An exact estimate drops "about" and says that the
// whole search was measured.
void printEstimateLine(const tarn_engine::Estimate& e) {
    std::fprintf(stderr, "tarn: %s in %s on %s (%s): %s%s, %s, %s%s%s\n", countOf(e.size.seeds, "seed").c_str(),
                 countOf(e.size.units, "work unit").c_str(), countOf(e.threads, "thread").c_str(),
                 dispatchLevel().c_str(), e.exact ? "" : "about ",
                 countOf(static_cast<uint64_t>(e.lines + 0.5), "line").c_str(), formatBytes(e.outputBytes).c_str(),
                 formatDuration(e.seconds).c_str(), sieveClause(e).c_str(),
                 e.exact ? " (measured on the whole search)" : "");
    if (!e.sieve.unavailable.empty()) std::fprintf(stderr, "tarn: no seed sieve: %s\n", e.sieve.unavailable.c_str());
}

// The sieve line of tarn check: what each way would take.
void printSievePlan(const tarn_engine::SievePlan& p) {
    // Being unavailable is tested first because its reason is worth a line even when nothing was
    // weighed. Without weighing there is no comparison to show, and the report has no sieve line.
    if (!p.unavailable.empty()) {
        std::printf("sieve     not built: %s\n", p.unavailable.c_str());
        return;
    }
    if (!p.weighed) return;
    std::printf("sieve     %s: build about %s, then search about %s (without: about %s)\n",
                p.chosen ? "built first" : "not built", formatDuration(p.buildSeconds).c_str(),
                formatDuration(p.searchSeconds).c_str(), formatDuration(p.plainSeconds).c_str());
}

// Writes to standard output, since the report is the result of the command here, unlike the
// one-line form that accompanies a search on stderr. Labels are padded to ten columns by hand, so
// a new line needs the same padding to stay aligned.
void printEstimate(const std::string& requestPath, const tarn::SearchRequest& request,
                   const tarn_engine::WorkUnits& units, const tarn_engine::Estimate& e) {
    const auto& s = e.size;
    std::printf("request   %s: mode %s%s\n", shown(tarn_request::requestDisplayName(requestPath)).c_str(), modeWord(request.mode()),
                request.keySearch ? ", with held keys" : "");
    if (units.dayCount() > 0)
        std::printf("days      %s (%s to %s)\n", formatCount(units.dayCount()).c_str(),
                    formatDate(tarn_engine::walkDays(request).front()).c_str(),
                    formatDate(tarn_engine::walkDays(request).back()).c_str());
    std::printf("seconds   %s a day\n", formatCount(static_cast<uint64_t>(s.secondsPerDay)).c_str());
    std::printf("keys      %s a second\n", countOf(static_cast<uint64_t>(s.keyCombinations), "key combination").c_str());
    std::printf("Timer0    %s\n", countOf(static_cast<uint64_t>(s.timer0Values), "value").c_str());
    std::printf("seeds     %s in %s (one a %s of a day)\n", formatCount(s.seeds).c_str(),
                countOf(s.units, "work unit").c_str(), units.unitsAreSeconds() ? "second" : "minute");
    std::printf("sample    %s, %s in %s on %s%s\n", countOf(e.sampleSeeds, "seed").c_str(),
                countOf(e.sampleLines, "line").c_str(), formatDuration(e.sampleSeconds).c_str(),
                countOf(e.threads, "thread").c_str(), e.exact ? " (the whole search)" : "");
    std::printf("lines     %s%s\n", e.exact ? "" : "about ", formatCount(static_cast<uint64_t>(e.lines + 0.5)).c_str());
    std::printf("time      %s%s on %s (%s seeds/s)\n", e.exact ? "" : "about ", formatDuration(e.seconds).c_str(),
                countOf(e.threads, "thread").c_str(), formatRate(e.seedsPerSecond).c_str());
    printSievePlan(e.sieve);
    std::printf("kernels   %s: %s\n", dispatchLevel().c_str(), chosenKernels().c_str());
    std::printf("output    %s%s\n", e.exact ? "" : "about ", formatBytes(e.outputBytes).c_str());
}

}  // namespace

// Runs no SearchJob: the estimate is made over all units, from 0 to count(), and only printed. A
// thread count of zero or less means the available processors. The report is printed before the
// limits are tested, so a refused request still shows the figures behind the refusal.
int checkCommand(const std::string& requestPath, int threads, const tarn_engine::SizeLimits& limits,
                 tarn_engine::SieveChoice sieve) {
    tarn_tools::TimecalcArgs args;
    if (!loadRequest(requestPath, args)) return kRefused;
    const tarn::SearchRequest request = tarn::decodeRequest(tarn_tools::rawArguments(args));
    const tarn_engine::WorkUnits units(request);
    const tarn_engine::UnitRange range{0, units.count()};
    const tarn_engine::Estimate e = tarn_engine::estimateSearch(
        units, range, threads > 0 ? threads : tarn_engine::availableCpus(), kCheckSample, sieve);
    printEstimate(requestPath, request, units, e);
    if (const std::string problem = tarn_engine::limitProblem(e, limits); !problem.empty()) {
        std::printf("limits    over: %s\n", shown(problem).c_str());
        return kRefused;
    }
    // The limits themselves, not the estimate: "1 day" alone would read as
    // the time the search takes.
    std::printf("limits    within: at most %s and %s (--max-time, --max-size)\n",
                formatDuration(limits.maxSeconds).c_str(), formatBytes(limits.maxBytes).c_str());
    return kDone;
}

namespace {


// Prints around the job: warnings, the estimate line, "resuming after",
// the live progress; clears the status line before the summary.
class SearchPrinter final : public tarn_engine::SearchJobObserver {
public:
    // Keeps a reference to the options rather than a copy, so they must outlive the printer; in
    // searchCommand both last until the call returns.
    explicit SearchPrinter(const SearchOptions& options) : o_(options) {}

    // The estimate line is left out over a limit, and in a dry run, where searchCommand prints the
    // full report afterwards.
    void planned(const tarn_engine::JobPlan& plan) override {
        if (o_.quiet) return;
        for (const auto& w : plan.warnings) std::fprintf(stderr, "tarn: warning: %s\n", shown(w).c_str());
        if (plan.overLimit.empty() && !o_.job.dryRun) printEstimateLine(plan.estimate);
    }
    void started(const tarn_engine::JobPlan& plan) override {
        // What a second Ctrl-C leaves: whole units up to the last
        // checkpoint, perhaps part of the unit after it.
        tarn_engine::setStopAtOnceMessage(o_.job.outputPath + " holds the whole work units of its last checkpoint, perhaps followed by "
                             "part of one; --resume cuts that off and goes on");
        // nextUnit is the first unit still to do, so the last one done is the unit before it. With
        // a range from 1000 and nextUnit at 1120, the message names unit 1119. When nextUnit
        // equals range.first there is no earlier unit to name.
        if (plan.resuming && !o_.quiet) {
            const std::string where = plan.start.nextUnit > plan.range.first
                                          ? "after " + pointText(plan.units->point(plan.start.nextUnit - 1))
                                          : std::string("from its first work unit");
            std::fprintf(stderr, "tarn: resuming %s %s (%s already)\n", shown(o_.job.outputPath).c_str(), where.c_str(),
                         countOf(plan.start.lines, "line").c_str());
        }
        // The display is made only here because it needs the plan's units and the resume point.
        // Its last argument counts from the start of the range: 1120 less 1000 gives 120 units
        // already done.
        progress_ = std::make_unique<ProgressDisplay>(ProgressDisplay::styleFor(stderr, o_.quiet), *plan.units,
                                                      plan.range, plan.start.nextUnit - plan.range.first);
    }
    void sieveProgress(double fraction) override {
        // progress_ is empty until started() has run, so a callback that comes earlier prints
        // nothing.
        if (progress_) progress_->preparing("building the seed sieve", fraction);
    }
    void tick(const tarn_engine::PipelineSnapshot& snapshot) override {
        if (progress_) progress_->tick(snapshot);
    }
    void unitsEnded() override {
        if (progress_) progress_->end();
    }

private:
    const SearchOptions& o_;
    std::unique_ptr<ProgressDisplay> progress_;
};

// The summary line of a finished or stopped search. Seeds and lines are
// those of the whole file (a resume's earlier runs included).
void printEnd(const SearchOptions& o, const tarn_engine::SearchJobResult& r) {
    // A result may carry no plan, and one thread is then assumed. The plan is tested again below
    // before its resuming flag is read.
    const int threads = r.plan ? r.plan->threads : 1;
    const std::string csv = r.csvPath.empty() ? "" : ", " + r.csvPath;
    if (r.end == tarn_engine::JobEnd::Complete) {
        if (o.quiet) return;
        const std::string run = "in " + formatDuration(r.seconds) + " on " + countOf(threads, "thread");
        // After a resume the totals cover the whole file but the duration covers this run only, so
        // the run's own seed count is put beside the time to keep the two from being read
        // together.
        const std::string how =
            r.plan && r.plan->resuming ? "(this run: " + countOf(r.seedsThisRun, "seed") + " " + run + ")" : run;
        std::fprintf(stderr, "tarn: done: %s, %s %s; %s (%s)%s\n", countOf(r.seeds, "seed").c_str(),
                     countOf(r.last.lines, "line").c_str(), how.c_str(), shown(r.outputPath).c_str(),
                     formatBytes(static_cast<double>(r.fileBytes)).c_str(), shown(csv).c_str());
        return;
    }
    // A stop signal of 0 means that no signal ended the search. Unlike completion, a stop is
    // reported under --quiet too.
    const std::string by = r.stopSignal != 0 ? std::string("by ") + tarn_engine::stopName(r.stopSignal) : "on request";
    // An untouched output has nothing to resume, so this message ends here without suggesting
    // --resume.
    if (!r.outputTouched) {
        std::fprintf(stderr, "tarn: stopped %s before the search began; nothing written\n", by.c_str());
        return;
    }
    const std::string where = r.lastUnit ? "after " + pointText(*r.lastUnit) : std::string("before its first work unit");
    std::fprintf(stderr, "tarn: stopped %s %s (%.1f%% of seeds): %s in %s%s; continue with --resume\n", by.c_str(),
                 where.c_str(), r.percentDone, countOf(r.last.lines, "line").c_str(), shown(r.outputPath).c_str(),
                 shown(csv).c_str());
}

}  // namespace

int searchCommand(const SearchOptions& o) {
    tarn_engine::installStopHandlers();
    tarn_tools::TimecalcArgs args;
    if (!loadRequest(o.job.requestPath, args)) return kRefused;

    // Changes go into a copy. o.job keeps the path as given, which the estimate report still needs
    // after the copy's path has been cleared for standard input.
    tarn_engine::SearchJobOptions options = o.job;
    // Standard input is no file the output could be written over.
    if (options.requestPath == tarn_request::kStandardInput) options.requestPath.clear();
    options.watchSignals = true;
    // A dry run exists for its figures and samples for 1000 ms, as the check command does; a real
    // search spends 250 ms before it begins.
    options.sampleBudget = o.job.dryRun ? kCheckSample : kSearchSample;
    options.showsEstimate = !o.quiet;
    // An unset variable leaves the option as it was. strtoull reads decimal and gives 0 for text
    // that does not start with a number.
    if (const char* hook = std::getenv("TARN_INTERRUPT_AFTER_UNITS"))
        options.interruptAfterUnits = std::strtoull(hook, nullptr, 10);
    if (const char* hook = std::getenv("TARN_TEST_SIEVE_WORDS"))
        options.sieveWordsBuilt = std::strtoull(hook, nullptr, 10);
    // Test hook: the free bytes of the output's file system.
    if (const char* hook = std::getenv("TARN_TEST_FREE_BYTES")) options.freeBytes = std::strtoull(hook, nullptr, 10);

    tarn_engine::SearchJob job(args, options);
    SearchPrinter printer(o);
    // Must be set before run(), as it describes the time before the output is touched.
    // SearchPrinter::started() replaces it with the message about checkpoints and --resume.
    tarn_engine::setStopAtOnceMessage("nothing written yet; " + o.job.outputPath + " is as it was");
    const tarn_engine::SearchJobResult r = job.run(printer);
    // Printed for every kind of end and under --quiet too, which is why the refused and failed
    // cases below add nothing.
    for (const auto& m : r.messages) std::fprintf(stderr, "tarn: %s\n", tarn_tools::terminalText(m, true).c_str());
    switch (r.end) {
        case tarn_engine::JobEnd::Estimated:
            // Reads r.plan without a test, so this end relies on the job having filled in the
            // plan.
            printEstimate(o.job.requestPath, job.request(), job.units(), r.plan->estimate);
            if (!r.plan->overLimit.empty()) std::printf("limits    over: %s\n", shown(r.plan->overLimit).c_str());
            break;
        case tarn_engine::JobEnd::AlreadyFinished:
            if (!o.quiet)
                std::fprintf(stderr, "tarn: %s is already finished (%s)%s\n", shown(o.job.outputPath).c_str(),
                             countOf(r.last.lines, "line").c_str(),
                             r.csvPath.empty() ? "" : ("; wrote its CSV " + shown(r.csvPath)).c_str());
            break;
        case tarn_engine::JobEnd::Complete:
        case tarn_engine::JobEnd::Stopped: printEnd(o, r); break;
        case tarn_engine::JobEnd::Refused:
        case tarn_engine::JobEnd::Failed: break;
    }
    // The status is the job's own; what was printed above does not alter it.
    return r.exitStatus;
}

}  // namespace tarn_cli
