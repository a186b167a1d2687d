// tarn: the command-line front end. Subcommands search, check, example,
// fields, show, merge and completion; see `tarn --help` and `tarn SUBCOMMAND --help`.
#include <CLI/CLI.hpp>

#include <cctype>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "cli/build_commit.hpp"
#include "cli/fields_command.hpp"
#include "cli/kernel_choice.hpp"
#include "cli/search_command.hpp"
#include "cli/shell_completion.hpp"
#include "cli/show_command.hpp"
#include "common/console.hpp"
#include "common/nearest_name.hpp"
#include "common/terminal_text.hpp"
#include "common/utf8_arguments.hpp"
#include "engine/human_units.hpp"
#include "engine/output_file.hpp"
#include "engine/shard_merge.hpp"
#include "request/request_fields.hpp"
#include "request/request_file.hpp"
#include "engine/stop_signals.hpp"
#include "web/serve_command.hpp"

#ifndef TARN_VERSION
// Has to be a string literal: versionText joins it to the literals beside it at compile time.
#define TARN_VERSION "unknown"
#endif

namespace {

using namespace tarn_cli;

// Exit status for a bad command line, a refused merge or input that is not a result file; failures
// while running give 1.
constexpr int kUsage = 2;

// "K/N" with 1 <= K <= N.
bool parseShard(const std::string& text, int& k, int& n) {
    // The fourth conversion is there to fail: "2/8" converts three items and passes, "2/8x"
    // converts four and is refused, "2/" stops at two. k and n may already be overwritten when the
    // answer is false ("9/8" leaves 9 and 8 in them), so the caller must not go on with them.
    char slash = 0, extra = 0;
    return std::sscanf(text.c_str(), "%d%c%d%c", &k, &slash, &n, &extra) == 3 && slash == '/' && n >= 1 && k >= 1 &&
           k <= n;
}

// The --max-time and --max-size options of search and check.
void addLimitOptions(CLI::App& cmd, std::string& maxTime, std::string& maxSize, SizeLimits& limits,
                     const char* forceHelp) {
    // The options keep references to these variables and fill them during the parse, so the
    // variables must outlive it. The two values stay text here; applyLimits reads them afterwards,
    // which lets a bad one be reported with an example of a good one.
    cmd.add_option("--max-time", maxTime, "refuse a search estimated to take longer (default 24h; s, m, h, d)")
        ->type_name("DURATION");
    cmd.add_option("--max-size", maxSize, "refuse a search estimated to write more (default 10G; K, M, G, T)")
        ->type_name("SIZE");
    cmd.add_flag("--force", limits.force, forceHelp);
}

// The --sieve option of search and check. Its words are listed as --format's
// are, so that the help and the completions show them.
void addSieveOption(CLI::App& cmd, SieveChoice& choice) {
    // The callback sees the word after the transform below has checked it and put it in the listed
    // spelling, so "ALWAYS" arrives as "always" and an exact comparison is enough. The final Auto
    // therefore stands for "auto" alone. A word added to the list needs a case here too, or it
    // would silently mean Auto.
    cmd.add_option_function<std::string>(
           "--sieve",
           [&choice](const std::string& word) {
               choice = word == "always" ? SieveChoice::Always : word == "never" ? SieveChoice::Never : SieveChoice::Auto;
           },
           "an iv or iv-pid search first builds a 528 MB sieve of the MT19937 seeds that can give a line: "
           "auto (when the estimate says it pays; default), always, never")
        ->transform(CLI::IsMember({"auto", "always", "never"}, CLI::ignore_case));
}

// The limits into `limits`; the message of a value that is none, or "".
std::string applyLimits(const std::string& maxTime, const std::string& maxSize, SizeLimits& limits) {
    // An empty text means the option was not given, and the default already in `limits` stays. The
    // time is looked at first, so with two bad values the message names --max-time. A good time is
    // stored even when the size then fails; callers stop on a message that is not empty.
    if (!maxTime.empty()) {
        const auto v = parseDuration(maxTime);
        if (!v) return "--max-time " + maxTime + ": a duration such as 90s, 15m, 36h or 2d";
        limits.maxSeconds = *v;
    }
    if (!maxSize.empty()) {
        const auto v = parseBytes(maxSize);
        if (!v) return "--max-size " + maxSize + ": a size such as 500M, 10G or 1T";
        limits.maxBytes = *v;
    }
    return "";
}

// The words that complete `tarn example`, taken from the same list exampleCommand searches, so the
// two agree.
std::vector<std::string> exampleNames() {
    std::vector<std::string> names;
    for (const auto& e : tarn_tools::exampleRequests()) names.emplace_back(e.mode);
    return names;
}

// An empty mode matches no example and falls through to the list of names, printed on standard
// output with status 0. An unknown mode gets the same list on standard error with status 2, so a
// redirected `tarn example MODE > FILE` does not collect the message as a request.
int exampleCommand(const std::string& mode) {
    const auto examples = tarn_tools::exampleRequests();
    for (const auto& e : examples)
        if (e.mode == mode) {
            // Nothing is added around the text, since it is meant to be redirected into a file and
            // used as a request.
            std::cout << e.toml;
            return 0;
        }
    std::string known;
    for (const auto& e : examples) known += (known.empty() ? "" : ", ") + std::string(e.mode);
    if (mode.empty()) {
        std::printf("examples: %s\n", known.c_str());
        return 0;
    }
    std::fprintf(stderr, "tarn: no example \"%s\"; there are: %s\n", tarn_tools::terminalText(mode).c_str(),
                 known.c_str());
    return kUsage;
}

// Counts through the enumeration by number, which needs its values to run from 0 to
// kRequestModeCount - 1 without gaps.
std::vector<std::string> modeNames() {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < tarn_tools::kRequestModeCount; ++i)
        names.emplace_back(tarn_tools::requestModeName(static_cast<tarn_tools::RequestMode>(i)));
    return names;
}

// Handed to CLI11 as a function, so the kernels are looked up when --version is asked for and not
// on every start.
std::string versionText() {
    return std::string("tarn " TARN_VERSION " (") + buildCommit() + ") " + dispatchLevel() +
           "\nkernels: " + chosenKernels();
}

// An option error as tarn's other messages read: "tarn: MESSAGE", then the
// usage line of the subcommand at fault and where its options are described.
int usageError(const CLI::App& at, const std::string& message) {
    // The main app has no parent and is called "tarn"; a subcommand becomes "tarn search", the
    // words the reader has to type before --help. One level of subcommands is assumed.
    const std::string name = at.get_parent() == nullptr ? "tarn" : "tarn " + at.get_name();
    // The formatter surrounds the usage with newlines; they are trimmed so that the message, the
    // usage and the hint follow each other without blank lines.
    std::string usage = CLI::Formatter().make_usage(&at, name);
    while (!usage.empty() && (usage.front() == '\n')) usage.erase(usage.begin());
    while (!usage.empty() && (usage.back() == '\n')) usage.pop_back();
    // The message can quote words from the command line, so it passes through terminalText before
    // it is printed.
    std::fprintf(stderr, "tarn: %s\n%s\nRun `%s --help` for the options.\n",
                 tarn_tools::terminalText(message).c_str(), usage.c_str(), name.c_str());
    return kUsage;
}

// A parse error of CLI11, told of the subcommand it was found in.
int usageError(const CLI::App& app, const CLI::ParseError& e) {
    // Called without arguments, get_subcommands() gives the subcommands found in this parse, and
    // the last is the one being read when the error arose. With none found the error belongs to
    // the main app.
    const auto parsed = app.get_subcommands();
    const CLI::App* at = parsed.empty() ? &app : parsed.back();
    // A first word that names no subcommand is named as such rather than
    // reported as a missing subcommand.
    const auto rest = app.remaining();
    // A leftover word starting with "-" is an unknown option, not a misspelt subcommand, and keeps
    // the parser's own message.
    if (parsed.empty() && !rest.empty() && !rest.front().starts_with("-")) {
        std::vector<std::string> names;
        // The empty filter makes this the list of all declared subcommands, unlike the call above,
        // which returns the parsed ones.
        for (const CLI::App* sub : app.get_subcommands({})) names.push_back(sub->get_name());
        // The views point into `names`, which must not change or go away while they are in use.
        const std::vector<std::string_view> views(names.begin(), names.end());
        std::string known;
        for (const auto& n : names) known += (known.empty() ? "" : ", ") + n;
        const auto near = tarn_tools::nearestName(rest.front(), views);
        // For `tarn serch` the message starts "serch: no such subcommand; there are search, check,
        // example" and goes on through the list; the suggestion is added when nearestName finds
        // one.
        return usageError(app, rest.front() + ": no such subcommand; there are " + known +
                                   (near ? "; did you mean " + *near + "?" : ""));
    }
    // The second letter decides: "The" has a small h and becomes "the", while "REQUEST" has a
    // capital E and is left alone. The casts are needed because the character functions are
    // undefined for negative char values.
    std::string what = e.what();
    // "The following argument..." reads as "tarn: the following ...";
    // "REQUEST is required" keeps its name.
    if (!what.empty() && std::isupper(static_cast<unsigned char>(what[0])) &&
        (what.size() == 1 || !std::isupper(static_cast<unsigned char>(what[1]))))
        what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
    return usageError(*at, what);
}

// Returns 0 when merged, 1 when the output could not be written, 2 when the merge is refused, and
// the status belonging to the signal when it was stopped. `options` is a copy, so setting csv here
// does not reach the caller.
int mergeCommand(const std::string& output, const std::vector<std::string>& shards, const std::string& format,
                 MergeOptions options) {
    // A merge replaces its output whole once it is complete, which standard
    // output cannot be; named rather than written to a file called "-".
    if (output == "-") {
        std::fprintf(stderr, "tarn: merge writes a file: name the OUTPUT (tarn show OUTPUT prints it)\n");
        return kUsage;
    }
    // Installed before the merge begins, so that a stop signal during it can end in MergeStopped
    // rather than in the default action of the signal.
    installStopHandlers();
    options.csv = format == "csv";
    try {
        const MergeSummary m = mergeShards(output, shards, options);
        // An empty csvPath means no CSV was written, and the summary then names the output alone.
        const std::string csv = m.csvPath.empty() ? "" : " and " + m.csvPath;
        std::fprintf(stderr, "tarn: merged %s: %s, %s, into %s%s\n", countOf(m.shards, "shard").c_str(),
                     countOf(m.lines, "line").c_str(), formatBytes(static_cast<double>(m.bytes)).c_str(),
                     tarn_tools::terminalText(output).c_str(), tarn_tools::terminalText(csv).c_str());
        return 0;
    } catch (const MergeStopped& e) {
        // The two specific types are caught ahead of std::runtime_error: were that handler first,
        // it would take any of them derived from it and report a stop or a write failure as a
        // refusal with status 2.
        std::fprintf(stderr, "tarn: %s\n", tarn_tools::terminalText(e.what()).c_str());
        return exitStatusFor(e.signal());
    } catch (const OutputError& e) {
        std::fprintf(stderr, "tarn: %s\n", tarn_tools::terminalText(e.what()).c_str());
        return 1;
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "tarn: merge refused: %s\n", tarn_tools::terminalText(e.what()).c_str());
        return kUsage;
    }
}

}  // namespace

// Works in three steps: declare the options of all subcommands, parse once, then run the one
// subcommand named. The options write into the local variables declared beside them, so those must
// stay alive until the parse is done. Checks that involve several options, or text such as K/N,
// wait until after the parse.
int main(int argc, char** argv) {
    // Comes before anything can be printed, help and parse errors included.
    tarn_tools::prepareConsole();
    // The parse below reads its arguments from this object and not from argv, so it has to live at
    // least that long.
    tarn_tools::Utf8Arguments arguments(argc, argv);
    CLI::App app{"tarn: searches start-up conditions for wanted random numbers, on every core", "tarn"};
    app.set_version_flag("--version", versionText, "print the version, the commit and the CPU kernels in use");
    // Exactly one subcommand is needed; a bare `tarn` is a parse error and ends in usageError.
    app.require_subcommand(1);
    app.footer("Example: tarn search examples/iv.toml --output iv.txt\nRun tarn SUBCOMMAND --help for its options.");

    SearchOptions search;
    // "txt" stands when --format is not given. The other three stay empty in that case, which the
    // code after the parse takes as "not given".
    std::string shardText, format = "txt", maxTime, maxSize;
    auto* searchCmd = app.add_subcommand("search", "run a search into a result file");
    searchCmd
        ->add_option("REQUEST", search.job.requestPath,
                     "request file (.toml, or .json with timecalc's names; - reads standard input)")
        ->required();
    searchCmd->add_option("-o,--output", search.job.outputPath, "result file (default result.txt; - writes standard output)")->type_name("FILE");
    // The range is checked for a value that is given; the default stored in the options is not put
    // through it.
    searchCmd->add_option("-j,--threads", search.job.threads, "threads (default: every CPU this process may use)")
        ->check(CLI::Range(1, 4096));
    searchCmd->add_option("--shard", shardText, "run only slice K of N of the work units, e.g. 2/8")->type_name("K/N");
    searchCmd->add_flag("--resume", search.job.resume, "continue an interrupted search of the same request and output");
    searchCmd->add_flag("--overwrite", search.job.overwrite,
                        "replace what the output holds (a finished result or an interrupted run of another search) "
                        "and remove a CSV of another search beside it");
    searchCmd->add_flag("--dry-run", search.job.dryRun, "validate and estimate only, as tarn check; write nothing");
    searchCmd->add_flag("-q,--quiet", search.quiet, "no progress and no summary on stderr");
    searchCmd
        ->add_option("--format", format, "csv: also write UTF-8 CSV beside the result file (RESULT.csv)")
        ->transform(CLI::IsMember({"txt", "csv"}, CLI::ignore_case));  // "CSV" becomes "csv"
    searchCmd->add_flag("--english", search.job.csvEnglish,
                        "with --format csv: English column names, natures and types in the CSV");
    // The "!" makes the second name store false in the same variable, so --no-csv-bom turns off
    // what --csv-bom turns on. With neither, csvBom keeps its initial value.
    searchCmd->add_flag("--csv-bom,!--no-csv-bom", search.job.csvBom,
                        "start the CSV with a UTF-8 byte order mark, for spreadsheets (default on)");
    addSieveOption(*searchCmd, search.job.sieve);
    addLimitOptions(*searchCmd, maxTime, maxSize, search.job.limits, "run even when over the limits");
    searchCmd->footer("Example: tarn search examples/iv.toml --threads 8 --output iv.txt");

    // check has variables of its own although its options match those of search, so the defaults
    // of one cannot be changed through the other.
    std::string checkRequest;
    int checkThreads = 0;
    SizeLimits checkLimits;
    SieveChoice checkSieve = SieveChoice::Auto;
    std::string checkMaxTime, checkMaxSize;
    auto* checkCmd = app.add_subcommand(
        "check", "validate a request and estimate its size and time; write nothing (exit 2: bad, or over the limits)");
    checkCmd->add_option("REQUEST", checkRequest, "request file (- reads standard input)")->required();
    checkCmd->add_option("-j,--threads", checkThreads, "threads to estimate for (default: every CPU)")
        ->check(CLI::Range(1, 4096));
    addSieveOption(*checkCmd, checkSieve);
    addLimitOptions(*checkCmd, checkMaxTime, checkMaxSize, checkLimits, "exit 0 even when over the limits");
    checkCmd->footer("Example: tarn check examples/window-long.toml --threads 4");

    // MODE is not required: left out, it stays empty, and exampleCommand lists the names.
    std::string exampleMode;
    auto* exampleCmd = app.add_subcommand("example", "print a commented request file for a mode");
    exampleCmd->add_option("MODE", exampleMode, "iv, iv-pid, window, pattern, shuffle, lcg-iv, inheritance, ...");
    exampleCmd->footer("Example: tarn example iv > my-search.toml");

    std::string fieldsMode;
    auto* fieldsCmd = app.add_subcommand(
        "fields", "list the request fields a mode reads: section, type, unit, range, default and help");
    fieldsCmd->add_option("MODE", fieldsMode, "iv, iv-pid, window, pattern, shuffle, lcg-iv, inheritance (default: all)");
    fieldsCmd->footer("Example: tarn fields window");

    ShowOptions show;
    auto* showCmd = app.add_subcommand("show", "print a result file as an aligned UTF-8 table (through $PAGER on a terminal)");
    showCmd->add_option("FILE", show.path, "result file (Shift-JIS, as tarn search writes it, or its UTF-8 CSV)")
        ->required();
    showCmd->add_flag("--csv", show.csv, "print UTF-8 CSV instead, for spreadsheets");
    showCmd->add_flag("--english", show.rows.english, "English column names, natures and types");
    showCmd->add_option("--offset", show.rows.offset, "skip the first N lines after the header")->type_name("N");
    showCmd->add_option("--limit", show.rows.limit, "show at most N lines after the header")->type_name("N");
    showCmd->footer("Example: tarn show result.txt --english --limit 20");

    std::string mergeOutput;
    std::vector<std::string> mergeShardsList;
    auto* mergeCmd = app.add_subcommand("merge", "join shard files into the file of the whole search");
    // Positionals are filled in the order they are declared: in `tarn merge all.txt a.txt b.txt`
    // the first word is OUTPUT and the list takes the other two. Declaring SHARD first would turn
    // that round.
    mergeCmd->add_option("OUTPUT", mergeOutput, "merged result file")->required();
    mergeCmd->add_option("SHARD", mergeShardsList, "shard files, in any order, each with its .journal")->required();
    std::string mergeFormat = "txt";
    MergeOptions mergeOptions;
    // Set here and not by an option; it goes with the stop handlers that mergeCommand installs.
    mergeOptions.watchSignals = true;
    mergeCmd->add_option("--format", mergeFormat, "csv: also write UTF-8 CSV beside the merged file (OUTPUT.csv)")
        ->transform(CLI::IsMember({"txt", "csv"}, CLI::ignore_case));
    mergeCmd->add_flag("--csv-bom,!--no-csv-bom", mergeOptions.csvBom,
                       "start the CSV with a UTF-8 byte order mark, for spreadsheets (default on)");
    mergeCmd->footer("Example: tarn merge result.txt shard-*.txt");

    tarn_web::ServeOptions serve;
    auto* serveCmd = app.add_subcommand("serve", "serve the whole search as a page in the browser, on this machine");
    serveCmd->add_option("--port", serve.port, "port (default 8421, or the next free one)")->check(CLI::Range(1, 65535));
    serveCmd->add_option("--data", serve.dataDir, "folder of the jobs (default ./tarn-data)");
    serveCmd->add_option("-j,--threads", serve.threads, "threads of a search (default: every CPU)")
        ->check(CLI::Range(1, 4096));
    serveCmd->add_option("--listen", serve.listen, "address to listen on (default 127.0.0.1; another one warns)");
    serveCmd->add_flag("--open", serve.open, "open the page in the default browser");
    serveCmd->footer("Example: tarn serve --open");
    std::string shell;
    auto* completionCmd = app.add_subcommand("completion", "print the shell completion script for bash or zsh");
    completionCmd->add_option("SHELL", shell, "bash or zsh")->required()->check(CLI::IsMember({"bash", "zsh"}));
    completionCmd->footer(
        "Example: tarn completion bash > ~/.local/share/bash-completion/completions/tarn\n"
        "(an installed tarn has both in share/bash-completion and share/zsh/site-functions)");

    try {
        // Fills the variables bound above; until it returns they hold their defaults.
        app.parse(arguments.argc(), arguments.argv());
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version as exceptions too, with exit code 0; app.exit prints
        // their text. Real errors go on to usageError and end with status 2 instead of CLI11's own
        // codes.
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
        return usageError(app, e);
    }

    try {
        // A subcommand converts to true when the command line named it, and since exactly one is
        // required, at most one of these branches is taken.
        if (*searchCmd) {
            if (!shardText.empty()) {
                if (!parseShard(shardText, search.job.shard, search.job.shards))
                    return usageError(*searchCmd, "--shard " + shardText + ": K/N with 1 <= K <= N, e.g. 2/8");
                // Recorded apart from the numbers, so that --shard 1/1 still counts as a sharded
                // run although it covers the whole search.
                search.job.sharded = true;
            }
            // "-" is standard output, as "-" is standard input for the
            // request: written through /dev/stdout, with no journal.
            if (search.job.outputPath == "-") {
                // A null path means standard output cannot be opened by name on this system; the
                // search is then refused before it starts.
                const char* path = tarn_tools::standardOutputPath();
                if (path == nullptr)
                    return usageError(*searchCmd, "-o -: standard output cannot be the result file here: name a file");
                search.job.outputPath = path;
                search.job.standardOutput = true;
            }
            // An exact comparison is enough, as the option's transform has already turned "CSV"
            // into "csv".
            search.job.csv = format == "csv";
            // Needs csv to be settled, so it comes after the line above. Refusing is clearer than
            // ignoring an option that would have no effect.
            if (search.job.csvEnglish && !search.job.csv)
                return usageError(*searchCmd, "--english names the CSV's columns: give it with --format csv");
            // The message is empty when both limits are good or were not given; otherwise nothing
            // is searched.
            if (const auto bad = applyLimits(maxTime, maxSize, search.job.limits); !bad.empty())
                return usageError(*searchCmd, bad);
            return searchCommand(search);
        }
        if (*checkCmd) {
            if (const auto bad = applyLimits(checkMaxTime, checkMaxSize, checkLimits); !bad.empty())
                return usageError(*checkCmd, bad);
            return checkCommand(checkRequest, checkThreads, checkLimits, checkSieve);
        }
        if (*exampleCmd) return exampleCommand(exampleMode);
        if (*fieldsCmd) return fieldsCommand(fieldsMode);
        if (*serveCmd) {
            // The port number cannot tell a default from the same number typed by the user, so
            // whether --port was given is counted and passed on separately.
            serve.portGiven = serveCmd->count("--port") > 0;
            return tarn_web::serveCommand(serve);
        }
        if (*showCmd) return showCommand(show);
        if (*mergeCmd) return mergeCommand(mergeOutput, mergeShardsList, mergeFormat, mergeOptions);
        if (*completionCmd) {
            // Completion words for the positionals with a fixed set of values; they are passed by
            // subcommand name, so a renamed subcommand has to be renamed here as well.
            const PositionalWords words{
                {"example", exampleNames()}, {"fields", modeNames()}, {"completion", {"bash", "zsh"}}};
            std::cout << (shell == "bash" ? bashCompletion(app, words) : zshCompletion(app, words));
            // Output is buffered, so a full disk or a closed pipe may not show until the flush;
            // checking it keeps a cut-off script from being reported as success.
            return std::cout.flush() ? 0 : 1;
        }
    } catch (const NotAResultFile& e) {
        // This handler and the next give status 2, as bad arguments do. They must stay ahead of
        // std::exception, which would otherwise take std::length_error and report it with status
        // 1.
        std::fprintf(stderr, "tarn: %s\n", tarn_tools::terminalText(e.what()).c_str());
        return kUsage;
    } catch (const std::length_error& e) {
        std::fprintf(stderr, "tarn: %s\n", tarn_tools::terminalText(e.what()).c_str());
        return kUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarn: %s\n", tarn_tools::terminalText(e.what()).c_str());
        return 1;
    }
    // Each declared subcommand returns from its branch above, so this is reached when one is added
    // without a branch of its own.
    return kUsage;
}
