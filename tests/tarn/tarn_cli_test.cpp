// End-to-end tests of the tarn program: the binary run as a user runs it.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sys/stat.h>

#include "core_bridge/raw_arguments.hpp"
#include "common/request_json.hpp"
#include "engine/journal.hpp"
#include "engine/running_checksum.hpp"
#include "search/request_decode.hpp"
#include "support/single_run.hpp"
#include "tarn_runner.hpp"

namespace tarn_cli_test {
namespace {

const fs::path kRequests = TARN_TEST_REQUESTS;

// The file of one uninterrupted search on this thread: the reference every
// other way of running must match byte for byte.
std::string singleRun(const fs::path& requestFile) {
    tarn_tools::TimecalcArgs args;
    std::string error;
    EXPECT_TRUE(tarn_tools::readRequestJson(readFile(requestFile), args, error)) << error;
    return tarn::testing::singleRunBytes(tarn::decodeRequest(tarn_tools::rawArguments(args)));
}

std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// A count as the summary prints it: " 1,234".
std::string countText(std::size_t n) {
    std::string digits = std::to_string(n), text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    text.insert(text.begin(), ' ');
    return text;
}

// Equal bytes; on a difference, the sizes and the first differing line
// rather than megabytes of text.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size()
                                         << ", first difference in line " << lineCount(expected.substr(0, at)) + 1;
}

// A journal as a tarn before checksums wrote it: version 1, three numbers a
// record.
std::string withoutChecksums(const std::string& journal) {
    std::istringstream in(journal);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line == "tarn journal 2") line = "tarn journal 1";
        if (startsWith(line, "done ") || startsWith(line, "finished ")) line.erase(line.rfind(' '));
        out += line + "\n";
    }
    return out;
}

// The file lengths of a journal's checkpoints, in order.
std::vector<uint64_t> checkpointLengths(const std::string& journal) {
    std::istringstream in(journal);
    std::vector<uint64_t> lengths;
    for (std::string line; std::getline(in, line);) {
        std::istringstream record(line);
        std::string word;
        uint64_t unit = 0, length = 0;
        if ((record >> word) && (word == "done" || word == "finished") && (record >> unit >> length))
            lengths.push_back(length);
    }
    return lengths;
}

// The same length, one byte changed.
void changeByte(const fs::path& path, std::size_t offset) {
    std::string bytes = readFile(path);
    ASSERT_LT(offset, bytes.size()) << path;
    bytes[offset] = bytes[offset] == '1' ? '2' : '1';
    writeFile(path, bytes);
}

// "bytes A to B" as the refusal names the checkpoints around `offset`.
std::string rangeAround(const std::vector<uint64_t>& lengths, uint64_t offset) {
    uint64_t from = 0;
    for (const uint64_t to : lengths) {
        if (offset < to) return "bytes" + countText(from) + " to" + countText(to - 1);
        from = to;
    }
    return "(offset past the last checkpoint)";
}

// ---------------------------------------------------------------------------
// One request of every mode, each nine work units (three days across a month
// end, three minutes), and one whose minutes are heavy enough to be cut into
// units of a second, run every way the front end offers.

class EveryMode : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryMode, ThreadsShardsAndResumeGiveTheSingleRunsBytes) {
    Scratch dir;
    const std::string request = (kRequests / (std::string(GetParam()) + ".json")).string();
    const std::string reference = singleRun(request);
    ASSERT_GT(lineCount(reference), 10u) << "the request should find lines";

    for (const char* threads : {"1", "3", "16"}) {
        // --overwrite: the same request over its own finished result would
        // only say that it is finished.
        const Outcome o = runTarn(dir, {"search", request, "--threads", threads, "--output", "t.txt", "--overwrite"});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_TRUE(sameBytes(readFile(dir / "t.txt"), reference)) << threads << " threads";
        // The estimate first, the true count last.
        EXPECT_TRUE(startsWith(o.err, "tarn: ") && o.err.find(" seeds in ") < o.err.find("tarn: done: ")) << o.err;
        EXPECT_NE(o.err.find(countText(lineCount(reference) - 1).append(" lines in ")), std::string::npos) << o.err;
    }

    for (const char* k : {"2", "3", "1"}) {
        const std::string shard = std::string("shard-") + k + ".txt";
        const Outcome o =
            runTarn(dir, {"search", request, "--shard", std::string(k) + "/3", "-j", "2", "-o", shard, "-q"});
        ASSERT_EQ(o.status, 0) << o.err;
    }
    const Outcome merged = runTarn(dir, {"merge", "merged.txt", "shard-2.txt", "shard-3.txt", "shard-1.txt"});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_TRUE(sameBytes(readFile(dir / "merged.txt"), reference)) << "merged shards";
    const Outcome again = runTarn(dir, {"search", request, "-o", "merged.txt", "--resume"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("already finished"), std::string::npos) << "the merged file counts as a finished search";

    const Outcome stopped = runTarn(dir, {"search", request, "-j", "2", "-o", "r.txt", "-q"},
                                    {{"TARN_INTERRUPT_AFTER_UNITS", "2"}});
    EXPECT_EQ(stopped.status, 130) << stopped.err;
    const std::string part = readFile(dir / "r.txt");
    EXPECT_TRUE(startsWith(reference, part) && part.size() < reference.size()) << "an interrupted file is a prefix";
    // A record torn by a kill (no line end) is not taken.
    std::ofstream(dir / "r.txt.journal", std::ios::app) << "done 999999 7";
    const Outcome resumed = runTarn(dir, {"search", request, "-j", "3", "-o", "r.txt", "-q", "--resume"});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_TRUE(sameBytes(readFile(dir / "r.txt"), reference)) << "interrupted, then resumed";
}

INSTANTIATE_TEST_SUITE_P(Modes, EveryMode,
                         // window-heavy: units of more than one line block each.
                         ::testing::Values("iv", "iv-pid", "window", "pattern", "shuffle", "lcg-iv", "inheritance",
                                           "iv-seconds", "window-heavy"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             std::string name = param.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// ---------------------------------------------------------------------------
// Requests and options that must be refused before any work, leaving an
// existing result file as it was.

struct Refusal {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* message;
    std::function<void(const Scratch&)> setup = nullptr;
    const char* input = nullptr;  // a file of the folder as standard input
    std::vector<std::pair<std::string, std::string>> env = {};
};

TEST(Refusals, ClearMessageExitStatusAndTheOldFileUntouched) {
    const std::string iv = (kRequests / "iv.json").string();
    const std::string window = (kRequests / "window.json").string();
    const std::vector<Refusal> cases = {
        {"missing request file", {"search", "nowhere.json"}, 2, "nowhere.json"},
        {"array of the wrong length", {"search", "bad.json"}, 2, "ivBounds",
         [](const Scratch& d) { writeFile(d / "bad.json", R"({"ivBounds": [1, 2, 3]})"); }},
        {"over the time limit", {"search", iv, "--max-time", "0s"}, 2, "would take about"},
        {"over the size limit", {"search", iv, "--max-size", "1K"}, 2, "write about"},
        {"more output than the file system has room for",
         {"search", iv},
         2,
         "free on the file system of result.txt; make room",
         nullptr,
         nullptr,
         {{"TARN_TEST_FREE_BYTES", "10"}}},
        {"limit that is no duration", {"search", iv, "--max-time", "soon"}, 2, "--max-time soon"},
        {"shard beyond the count", {"search", iv, "--shard", "4/3"}, 2, "--shard 4/3"},
        {"no threads", {"search", iv, "--threads", "0"}, 2, "threads"},
        {"unknown option", {"search", iv, "--colour"}, 2, "--colour"},
        {"resume without a journal", {"search", iv, "--resume"}, 2, "nothing to resume"},
        {"a fresh start over an interrupted run of the same request",
         {"search", iv},
         2,
         "holds an interrupted run of this request: continue it with --resume",
         [&](const Scratch& d) {
             ASSERT_EQ(runTarn(d, {"search", iv, "-o", "cut.txt", "-q"}, {{"TARN_INTERRUPT_AFTER_UNITS", "1"}}).status, 130);
             fs::copy_file(d / "cut.txt.journal", d / "result.txt.journal");
         }},
        {"resume under another request",
         {"search", window, "--resume"},
         2,
         "another request",
         [&](const Scratch& d) {
             ASSERT_EQ(runTarn(d, {"search", iv, "-o", "other.txt", "-q"}).status, 0);
             fs::copy_file(d / "other.txt.journal", d / "result.txt.journal");
         }},
        {"output in a missing folder", {"search", iv, "-o", "no/such/folder/r.txt"}, 1, "the folder no/such/folder does not exist"},
        {"output that is a directory", {"search", iv, "-o", "sub"}, 1, "sub: it is a directory",
         [](const Scratch& d) { fs::create_directory(d / "sub"); }},
        {"a full disk", {"search", iv, "-o", "/dev/full"}, 1, "No space left on device"},
        {"an output that is a link to nothing", {"search", iv, "-o", "link.txt"}, 1,
         "tarn: link.txt points to other/real.txt, which does not exist\n",
         [](const Scratch& d) {
             fs::create_directory(d / "other");
             fs::create_symlink("other/real.txt", d / "link.txt");
         }},
        {"a folder where no file can be made", {"search", iv, "-o", "/proc/x.txt"}, 1,
         "cannot create /proc/x.txt: no file can be made in /proc ("},
        {"output onto the request", {"search", "req.json", "-o", "req.json"}, 2, "is the request file itself",
         [&](const Scratch& d) { fs::copy_file(iv, d / "req.json"); }},
        {"a bad TOML request on standard input", {"search", "-"}, 2, "tarn: standard input: time.hours = 25: an hour",
         [](const Scratch& d) { writeFile(d / "in", "[dates]\nfrom = 2013-01-02\n[timer0]\nrange = 0\n[time]\nhours = 25\n"); },
         "in"},
        {"a bad JSON request on standard input", {"check", "-"}, 2, "tarn: standard input: timer0Min = 9",
         [](const Scratch& d) { writeFile(d / "in", R"(  {"dateRange": [13, 1, 2, 13, 1, 2], "timer0Min": 9, "timer0Max": 8})"); }, "in"},
        {"an empty standard input", {"check", "-"}, 2, "standard input: dates.from is missing",
         [](const Scratch& d) { writeFile(d / "in", ""); }, "in"},
        // Everything that can fail before the first line is tried before the
        // old file is touched. (A dangling link fails to be created even
        // for root, who may write into any folder.)
        {"a journal that cannot be created", {"search", iv}, 1, "cannot create result.txt.journal",
         [](const Scratch& d) { fs::create_symlink(d / "no" / "folder", d / "result.txt.journal"); }},
        {"a CSV that cannot be created", {"search", iv, "--format", "csv"}, 1, "cannot create result.csv",
         [](const Scratch& d) { fs::create_symlink(d / "no" / "folder", d / "result.csv"); }},
        {"a fresh start over an interrupted run of another request",
         {"search", iv},
         2,
         "holds an interrupted run of another request (result.txt.journal): delete result.txt.journal",
         [&](const Scratch& d) {
             ASSERT_EQ(runTarn(d, {"search", window, "-o", "cut.txt", "-q"}, {{"TARN_INTERRUPT_AFTER_UNITS", "1"}}).status, 130);
             fs::copy_file(d / "cut.txt.journal", d / "result.txt.journal");
         }},
        {"an output named as a journal", {"search", iv, "-o", "result.txt.journal"}, 2,
         "result.txt.journal would be taken for the journal of result.txt"},
        {"a CSV named as the output", {"search", iv, "-o", "r.csv", "--format", "csv"}, 2,
         "--format csv writes the CSV as r.csv, the name of the result file itself"},
        {"a CSV named as the output but for case", {"search", iv, "-o", "R.CSV", "--format", "csv"}, 2,
         "--format csv writes the CSV as R.csv, the name of the result file itself where names ignore case"},
        {"resume of an interrupted run of another request",
         {"search", iv, "--resume"},
         2,
         "resume it with the request it was started with, or delete result.txt.journal to start afresh",
         [&](const Scratch& d) {
             ASSERT_EQ(runTarn(d, {"search", window, "-o", "cut.txt", "-q"}, {{"TARN_INTERRUPT_AFTER_UNITS", "1"}}).status, 130);
             fs::copy_file(d / "cut.txt.journal", d / "result.txt.journal");
         }},
        {"resume of a journal without checksums",
         {"search", iv, "--resume"},
         2,
         "result.txt.journal was written by an earlier tarn, without checksums",
         [&](const Scratch& d) {
             ASSERT_EQ(runTarn(d, {"search", iv, "-o", "cut.txt", "-q"}, {{"TARN_INTERRUPT_AFTER_UNITS", "1"}}).status, 130);
             writeFile(d / "result.txt.journal", withoutChecksums(readFile(d / "cut.txt.journal")));
         }},
    };
    for (const auto& c : cases) {
        Scratch dir;
        writeFile(dir / "result.txt", "keep me\r\n");
        if (c.setup) c.setup(dir);
        const Outcome o = c.input ? runTarnWithInput(dir, c.args, dir / c.input) : runTarn(dir, c.args, c.env);
        EXPECT_EQ(o.status, c.status) << c.name << "\n" << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.name << ": " << o.err;
        EXPECT_EQ(readFile(dir / "result.txt"), "keep me\r\n") << c.name;
    }

    // A file a running search holds (its lock), with its unfinished journal.
    Scratch dir;
    ASSERT_EQ(runTarn(dir, {"search", iv, "-q"}, {{"TARN_INTERRUPT_AFTER_UNITS", "1"}}).status, 130);
    const std::string held = readFile(dir / "result.txt");
    const int fd = ::open((dir / "result.txt").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    for (const bool resume : {false, true}) {
        std::vector<std::string> args = {"search", iv};
        if (resume) args.push_back("--resume");
        const Outcome o = runTarn(dir, args);
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_EQ(o.err, "tarn: result.txt is in use by another search\n");
    }
    ::close(fd);
    EXPECT_EQ(readFile(dir / "result.txt"), held);
}

TEST(FreeSpace, TheRoomOfTheOutputsFileSystemIsCheckedUnlessForced) {
    Scratch dir;
    const std::string iv = (kRequests / "iv.json").string();
    const std::vector<std::pair<std::string, std::string>> tiny = {{"TARN_TEST_FREE_BYTES", "10"}};
    const Outcome dry = runTarn(dir, {"search", iv, "--dry-run"}, tiny);
    EXPECT_EQ(dry.status, 2) << dry.err;
    EXPECT_NE(dry.out.find("limits    over: this search would write about"), std::string::npos) << dry.out;
    const Outcome forced = runTarn(dir, {"search", iv, "--force", "-q"}, tiny);
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(sameBytes(readFile(dir / "result.txt"), singleRun(iv)));
    // Output that is no file (/dev/null) has no room to run out of.
    EXPECT_EQ(runTarn(dir, {"search", iv, "-o", "/dev/null", "-q"}, tiny).status, 0);

    // A resume needs room for the rest only, and a refused one leaves the
    // interrupted file as it was.
    ASSERT_EQ(runTarn(dir, {"search", iv, "-o", "r.txt", "-q"}, {{"TARN_INTERRUPT_AFTER_UNITS", "1"}}).status, 130);
    const std::string part = readFile(dir / "r.txt");
    const Outcome refused = runTarn(dir, {"search", iv, "-o", "r.txt", "--resume"}, tiny);
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("free on the file system of r.txt"), std::string::npos) << refused.err;
    EXPECT_EQ(readFile(dir / "r.txt"), part);
    const std::string rest = std::to_string(singleRun(iv).size() - part.size() + 16);
    const Outcome resumed = runTarn(dir, {"search", iv, "-o", "r.txt", "--resume", "-q"}, {{"TARN_TEST_FREE_BYTES", rest}});
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_TRUE(sameBytes(readFile(dir / "r.txt"), singleRun(iv)));
}

TEST(Help, EverySubcommandShowsItsOptionsAndAnExampleAndReadsNoFile) {
    Scratch dir;
    for (const char* sub : {"search", "check", "example", "fields", "show", "merge", "serve", "completion"}) {
        const Outcome o = runTarn(dir, {sub, "--help"});
        EXPECT_EQ(o.status, 0) << sub;
        EXPECT_NE(o.out.find("Usage: tarn " + std::string(sub)), std::string::npos) << o.out;
        EXPECT_NE(o.out.find("Example: tarn " + std::string(sub)), std::string::npos) << o.out;
        // Values are named by words, not by the parser's types and checks.
        for (const char* artifact : {"{", "TEXT", "INT", "REQUIRED", " in ["})
            EXPECT_EQ(o.out.find(artifact), std::string::npos) << artifact << " in\n" << o.out;
    }
    const std::string search = runTarn(dir, {"search", "--help"}).out;
    for (const char* shown : {"--csv-bom,--no-csv-bom  ", "--format txt|csv  ", "-j,--threads N  ", "\n  REQUEST  "})
        EXPECT_NE(search.find(shown), std::string::npos) << shown << " in\n" << search;
    EXPECT_FALSE(fs::exists(dir / "result.txt"));
    const Outcome version = runTarn(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(startsWith(version.out, "tarn ")) << version.out;
}

TEST(Example, PrintsARequestThatRunsAndNamesTheModesOtherwise) {
    Scratch dir;
    const Outcome iv = runTarn(dir, {"example", "iv"});
    ASSERT_EQ(iv.status, 0) << iv.err;
    EXPECT_NE(iv.out.find("mode = \"iv\""), std::string::npos) << iv.out;
    writeFile(dir / "mine.toml", iv.out);
    EXPECT_EQ(runTarn(dir, {"search", "mine.toml", "-q"}).status, 0);
    // The same request on standard input (tarn example iv | tarn search -).
    EXPECT_EQ(runTarnWithInput(dir, {"search", "-", "-q", "-o", "piped.txt"}, dir / "mine.toml").status, 0);
    EXPECT_EQ(readFile(dir / "piped.txt"), readFile(dir / "result.txt"));
    const Outcome checked = runTarnWithInput(dir, {"check", "-"}, dir / "mine.toml");
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_NE(checked.out.find("request   standard input: mode iv"), std::string::npos) << checked.out;

    const Outcome unknown = runTarn(dir, {"example", "ivv"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("iv, iv-pid, window"), std::string::npos) << unknown.err;
}

TEST(Fields, ListsTheFieldsAModeReadsFromTheReadersTable) {
    Scratch dir;
    const Outcome window = runTarn(dir, {"fields", "Window"});
    ASSERT_EQ(window.status, 0) << window.err;
    EXPECT_TRUE(startsWith(window.out, "section")) << window.out;
    EXPECT_NE(window.out.find("[positions]  range"), std::string::npos) << window.out;
    EXPECT_NE(window.out.find("[window]     groups"), std::string::npos) << window.out;
    EXPECT_EQ(window.out.find("[frames]"), std::string::npos) << window.out;  // window reads no IV frames
    const Outcome all = runTarn(dir, {"fields"});
    EXPECT_NE(all.out.find("[frames]"), std::string::npos);
    const Outcome unknown = runTarn(dir, {"fields", "windo"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("did you mean \"window\"?"), std::string::npos) << unknown.err;
}

// On a terminal the list fits its width (one block a field when the table is
// wider), and goes through $PAGER when longer than the screen.
TEST(Fields, FitsTheTerminalAndPagesWhenLonger) {
    Scratch dir;
    const std::string table = runTarn(dir, {"fields", "iv"}).out;
    const auto widest = [](const std::string& text) {
        std::size_t most = 0;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            most = std::max(most, static_cast<std::size_t>(std::count_if(
                                      line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; })));
        }
        return most;
    };
    ASSERT_GT(widest(table), 120u);
    for (const unsigned short columns : {static_cast<unsigned short>(40), static_cast<unsigned short>(80)}) {
        const Outcome o = runTarnOnTerminal(dir, {"fields", "iv"}, {{"PAGER", ""}}, 500, columns);
        if (o.status == -1) GTEST_SKIP() << "no pseudo-terminal here";
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_LE(widest(o.out), columns) << o.out;
        for (const char* shown : {"[dates] from\r\n", "[ivs] H\r\n", "[timer0] range\r\n    hex range"})
            EXPECT_NE(o.out.find(shown), std::string::npos) << shown << " at " << columns << " columns:\n" << o.out;
    }
    // Wide enough for the table: the table, as into a pipe.
    const Outcome wide = runTarnOnTerminal(dir, {"fields", "iv"}, {{"PAGER", ""}}, 500, 2000);
    std::string unwrapped = wide.out;
    for (std::size_t at; (at = unwrapped.find("\r\n")) != std::string::npos;) unwrapped.erase(at, 1);
    EXPECT_EQ(unwrapped, table);
    const Outcome paged = runTarnOnTerminal(dir, {"fields", "iv"}, {{"PAGER", "cat > paged.txt"}}, 10, 80);
    EXPECT_EQ(paged.status, 0) << paged.err;
    EXPECT_EQ(paged.out, "");
    EXPECT_NE(readFile(dir / "paged.txt").find("[dates] from\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// tarn merge refuses what would not give the single run's file, naming the
// shard at fault.

TEST(Merge, RefusesMissingDuplicatedForeignAndUnfinishedShardsByName) {
    Scratch dir;
    const std::string iv = (kRequests / "iv.json").string();
    const std::string window = (kRequests / "window.json").string();
    for (const char* k : {"1", "2", "3"})
        ASSERT_EQ(runTarn(dir, {"search", iv, "--shard", std::string(k) + "/3", "-o", std::string("iv-") + k + ".txt", "-q"}).status, 0);
    ASSERT_EQ(runTarn(dir, {"search", window, "--shard", "1/3", "-o", "window-1.txt", "-q"}).status, 0);
    // A shard cut short: its journal without the closing record.
    writeFile(dir / "cut-1.txt", readFile(dir / "iv-1.txt"));
    std::string journal = readFile(dir / "iv-1.txt.journal");
    journal.erase(journal.rfind("finished"));
    writeFile(dir / "cut-1.txt.journal", journal);
    writeFile(dir / "plain.txt", readFile(dir / "iv-1.txt"));
    // Journals edited to name a place no shard of the set can have.
    const auto copyWithJournal = [&](const char* from, const std::string& to, const std::string& oldLine,
                                     const std::string& newLine) {
        writeFile(dir / to, readFile(dir / from));
        std::string edited = readFile(dir / (std::string(from) + ".journal"));
        const auto at = edited.find(oldLine);
        ASSERT_NE(at, std::string::npos) << oldLine;
        writeFile(dir / (to + ".journal"), edited.replace(at, oldLine.size(), newLine));
    };
    copyWithJournal("iv-3.txt", "four.txt", "shard 3/3\n", "shard 4/3\n");
    copyWithJournal("iv-1.txt", "zero.txt", "shard 1/3\n", "shard 0/3\n");
    copyWithJournal("iv-2.txt", "none.txt", "shard 2/3\n", "shard 2/0\n");
    const std::string journal2 = readFile(dir / "iv-2.txt.journal");
    const std::string units2 = journal2.substr(journal2.find("units "), journal2.find('\n', journal2.find("units ")) -
                                                                            journal2.find("units ") + 1);
    copyWithJournal("iv-2.txt", "slice-2.txt", units2, "units 0 1\n");

    struct Case {
        std::vector<std::string> shards;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"iv-1.txt", "iv-2.txt"}, "shard 3/3 is missing"},
        {{"iv-1.txt", "iv-2.txt", "iv-3.txt", "iv-2.txt"}, "shard iv-2.txt: is shard 2/3 again"},
        {{"window-1.txt", "iv-2.txt", "iv-3.txt"}, "shard iv-2.txt: belongs to another request"},
        {{"cut-1.txt", "iv-2.txt", "iv-3.txt"}, "shard cut-1.txt: unfinished"},
        {{"plain.txt", "iv-2.txt", "iv-3.txt"}, "shard plain.txt: no journal"},
        {{"iv-1.txt", "iv-2.txt", "nope.txt"}, "shard nope.txt: does not exist"},
        {{"old-1.txt", "iv-2.txt", "iv-3.txt"}, "shard old-1.txt: its journal was written by an earlier tarn"},
        {{"iv-1.txt", "iv-2.txt", "iv-3.txt", "four.txt"}, "shard four.txt: its journal names shard 4/3, a place no shard has"},
        {{"zero.txt", "iv-1.txt", "iv-2.txt", "iv-3.txt"}, "shard zero.txt: its journal names shard 0/3, a place no shard has"},
        {{"none.txt"}, "shard none.txt: its journal names shard 2/0, a place no shard has"},
        {{"iv-1.txt", "iv-2.txt", "iv-3.txt", "iv-1.txt"}, "shard iv-1.txt: is shard 1/3 again (also iv-1.txt)"},
        {{"iv-1.txt", "slice-2.txt", "iv-3.txt"}, "shard slice-2.txt: its journal gives units 0 to 1, not a slice starting at unit"},
    };
    writeFile(dir / "old-1.txt", readFile(dir / "iv-1.txt"));
    writeFile(dir / "old-1.txt.journal", withoutChecksums(readFile(dir / "iv-1.txt.journal")));
    for (const auto& c : cases) {
        std::vector<std::string> args = {"merge", "merged.txt"};
        args.insert(args.end(), c.shards.begin(), c.shards.end());
        const Outcome o = runTarn(dir, args);
        EXPECT_EQ(o.status, 2) << c.message;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_FALSE(fs::exists(dir / "merged.txt")) << c.message;
    }
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".merging-"), std::string::npos) << "left behind: " << entry.path();

    // An output that a search holds (its lock) is not replaced under it.
    writeFile(dir / "busy.txt", "in use\r\n");
    const int held = ::open((dir / "busy.txt").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const Outcome busy = runTarn(dir, {"merge", "busy.txt", "iv-1.txt", "iv-2.txt", "iv-3.txt"});
    ::close(held);
    EXPECT_EQ(busy.status, 1);
    EXPECT_NE(busy.err.find("busy.txt is in use by another search"), std::string::npos) << busy.err;
    EXPECT_EQ(readFile(dir / "busy.txt"), "in use\r\n");
}

// Temporaries a killed merge left beside its output are removed by the next
// merge into it, which says how much it removed; those of a merge running
// now (its file temporary locked) and those of other outputs stay.
TEST(Merge, RemovesTheStaleTemporariesOfAKilledMergeIntoTheSameOutput) {
    Scratch dir;
    const std::string iv = (kRequests / "iv.json").string();
    for (const char* k : {"1", "2"})
        ASSERT_EQ(runTarn(dir, {"search", iv, "--shard", std::string(k) + "/2", "-o", std::string("s") + k + ".txt", "-q"}).status, 0);
    const std::vector<std::string> stale = {".merged.txt.merging-Ab12Cd", ".merged.txt.journal.merging-Xy34Zw"};
    const std::vector<std::string> others = {".other.txt.merging-Ab12Cd", ".merged.txt.merging-kept", "merged.txt.merging-Ab12Cd"};
    for (const bool running : {false, true}) {
        for (const auto& name : stale) writeFile(dir / name, std::string(1000, 'x'));
        for (const auto& name : others) writeFile(dir / name, "x");
        const int held = running ? ::open((dir / stale[0]).c_str(), O_RDONLY) : -1;
        if (running) {
            ASSERT_EQ(::flock(held, LOCK_EX), 0);
        }
        const Outcome o = runTarn(dir, {"merge", "merged.txt", "s1.txt", "s2.txt"});
        if (running) ::close(held);
        ASSERT_EQ(o.status, 0) << o.err;
        const std::string removed = "tarn: removed 2 temporary files that an earlier merge into merged.txt left behind (2.0 KB)\n";
        EXPECT_EQ(o.err.find(removed) == 0, !running) << o.err;
        for (const auto& name : stale) EXPECT_EQ(fs::exists(dir / name), running) << name;
        for (const auto& name : others) EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
}

// --into-first: shard 1 becomes the output, with the bytes of a plain merge;
// a merge refused part-way, or killed (shard 1 left longer than its
// journal says), leaves shard 1 that the same merge cuts back and finishes;
// an output on another file system is refused before shard 1 changes.
TEST(Merge, IntoFirstMovesShardOneToTheOutputAndRecoversFromAStop) {
    Scratch dir;
    const std::string iv = (kRequests / "iv.json").string();
    ASSERT_EQ(runTarn(dir, {"search", iv, "-o", "whole.txt", "-q"}).status, 0);
    const auto makeShards = [&] {
        for (const char* k : {"1", "2", "3"})
            ASSERT_EQ(runTarn(dir, {"search", iv, "--shard", std::string(k) + "/3", "-o", std::string("s") + k + ".txt", "-q"}).status, 0);
    };
    const std::vector<std::string> merge = {"merge", "--into-first", "merged.txt", "s3.txt", "s1.txt", "s2.txt"};
    makeShards();
    const std::string first = readFile(dir / "s1.txt");

    // Refused by an edited shard 3 once shard 1 has been checked: shard 1 as it was.
    const std::string third = readFile(dir / "s3.txt");
    std::string edited = third;
    edited[edited.size() - 5] ^= 1;
    writeFile(dir / "s3.txt", edited);
    const Outcome refused = runTarn(dir, merge);
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_EQ(readFile(dir / "s1.txt"), first);
    writeFile(dir / "s3.txt", third);

    // What a kill part-way leaves: shard 1 longer than its journal says.
    writeFile(dir / "s1.txt", first + "13,1,30,15,0,0,c79,half a line");
    const Outcome o = runTarn(dir, merge);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(sameBytes(readFile(dir / "merged.txt"), readFile(dir / "whole.txt")));
    for (const char* gone : {"s1.txt", "s1.txt.journal"}) EXPECT_FALSE(fs::exists(dir / gone)) << gone;
    for (const char* kept : {"s2.txt", "s3.txt.journal"}) EXPECT_TRUE(fs::exists(dir / kept)) << kept;
    const Outcome again = runTarn(dir, {"search", iv, "-o", "merged.txt", "--resume"});
    EXPECT_NE(again.err.find("already finished"), std::string::npos) << again.err;

    // What a kill after shard 1 became the output leaves, with and without
    // shard 1's old journal: the same merge again reports the merge done.
    for (const bool oldJournalLeft : {true, false}) {
        if (oldJournalLeft) {
            makeShards();
            fs::copy_file(dir / "s1.txt.journal", dir / "kept.journal", fs::copy_options::overwrite_existing);
            ASSERT_EQ(runTarn(dir, merge).status, 0);
            fs::rename(dir / "kept.journal", dir / "s1.txt.journal");
        }
        const Outcome redone = runTarn(dir, merge);
        ASSERT_EQ(redone.status, 0) << redone.err;
        EXPECT_TRUE(sameBytes(readFile(dir / "merged.txt"), readFile(dir / "whole.txt")));
        EXPECT_FALSE(fs::exists(dir / "s1.txt.journal")) << "shard 1's old journal is removed";
    }

    // Another file system: shard 1 cannot be renamed there.
    struct stat here {}, shm {};
    if (::stat(dir.path().c_str(), &here) == 0 && ::stat("/dev/shm", &shm) == 0 && here.st_dev != shm.st_dev) {
        makeShards();
        const std::string elsewhere = "/dev/shm/tarn-into-first-" + std::to_string(::getpid()) + ".txt";
        const Outcome cross = runTarn(dir, {"merge", "--into-first", elsewhere, "s1.txt", "s2.txt", "s3.txt"});
        EXPECT_EQ(cross.status, 1) << cross.err;
        EXPECT_NE(cross.err.find("it must be on the same file system"), std::string::npos) << cross.err;
        EXPECT_EQ(readFile(dir / "s1.txt"), first);
        EXPECT_FALSE(fs::exists(elsewhere));
    }
}

// A merge names what it wrote, and --format csv writes the CSV beside it.
TEST(Merge, SummarisesAndWritesTheCsvOfTheWholeSearch) {
    Scratch dir;
    const std::string iv = (kRequests / "iv.json").string();
    ASSERT_EQ(runTarn(dir, {"search", iv, "-o", "whole.txt", "-q", "--format", "csv"}).status, 0);
    for (const char* k : {"1", "2"})
        ASSERT_EQ(runTarn(dir, {"search", iv, "--shard", std::string(k) + "/2", "-o", std::string("s") + k + ".txt", "-q"}).status, 0);
    const Outcome o = runTarn(dir, {"merge", "merged.txt", "s2.txt", "s1.txt", "--format", "csv"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string whole = readFile(dir / "whole.txt");
    EXPECT_EQ(readFile(dir / "merged.txt"), whole);
    EXPECT_EQ(readFile(dir / "merged.csv"), readFile(dir / "whole.csv"));
    EXPECT_TRUE(startsWith(o.err, "tarn: merged 2 shards:" + countText(lineCount(whole) - 1) + " lines, ")) << o.err;
    EXPECT_NE(o.err.find(" KB, into merged.txt and merged.csv\n"), std::string::npos) << o.err;
    EXPECT_EQ(lineCount(o.err), 1u) << "one summary line";
}

// Shard K of 2 of `units` units: a header and `lines` lines of filler, with
// the journal a finished shard leaves. Made directly, as two large searches
// would take far longer to run than to merge.
void writeLargeShard(const Scratch& dir, const std::string& name, int k, std::size_t lines) {
    const std::string header = "header\r\n";
    std::string bytes = header;
    bytes.reserve(header.size() + lines * 64);
    for (std::size_t i = 0; i < lines; ++i) bytes += "13,1,30,15,0,0,3193,0123456789abcdef,31,31,31,31,31,31,\x90\x85\r\n";
    writeFile(dir / name, bytes);
    tarn_engine::JournalWriter journal = tarn_engine::JournalWriter::create((dir / name).string() + ".journal");
    const auto first = static_cast<std::size_t>(k - 1), end = static_cast<std::size_t>(k);
    journal.begin(tarn_engine::JournalIdentity{"00000000feedface", k, 2, first, end}, std::nullopt,
                  tarn_engine::Checkpoint{first, header.size(), 0, tarn_engine::checksumOf(header)});
    journal.finish(tarn_engine::Checkpoint{end, bytes.size(), lines, tarn_engine::checksumOf(bytes)});
}

// SIGTERM in the middle of a merge of two large shards: the old output, or
// none, is left as it was, the partial merge is removed, and it says so.
TEST(Merge, StopMidwayLeavesTheOldOutputOrNoneAndSaysSo) {
    Scratch dir;
    for (const int k : {1, 2}) writeLargeShard(dir, "large-" + std::to_string(k) + ".txt", k, 1'500'000);
    const auto partialMerge = [&] {
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().find(".merging-") != std::string::npos && fs::file_size(entry) > 0)
                return true;
        return false;
    };
    for (const bool oldOutput : {true, false}) {
        fs::remove(dir / "merged.txt");
        if (oldOutput) writeFile(dir / "merged.txt", "keep me\r\n");
        TarnProcess merge(dir, {"merge", "merged.txt", "large-1.txt", "large-2.txt"});
        ASSERT_TRUE(waitFor(partialMerge));
        merge.signal(SIGTERM);
        const Outcome o = merge.wait();
        EXPECT_EQ(o.status, 143) << o.err;
        EXPECT_NE(o.err.find(std::string("tarn: merge stopped by SIGTERM: merged.txt ") +
                             (oldOutput ? "is as it was" : "was not created")),
                  std::string::npos)
            << o.err;
        if (oldOutput)
            EXPECT_EQ(readFile(dir / "merged.txt"), "keep me\r\n");
        else
            EXPECT_FALSE(fs::exists(dir / "merged.txt"));
        EXPECT_FALSE(partialMerge()) << "the partial merge is removed";
    }
}

// --into-first stopped while it appends to shard 1: SIGTERM cuts shard 1
// back to its own bytes and creates no output; SIGKILL leaves it longer,
// and the same merge run again gives the bytes of a plain merge.
TEST(Merge, IntoFirstStoppedOrKilledWhileAppending) {
    Scratch dir;
    for (const int k : {1, 2}) writeLargeShard(dir, "large-" + std::to_string(k) + ".txt", k, 1'500'000);
    ASSERT_EQ(runTarn(dir, {"merge", "plain.txt", "large-1.txt", "large-2.txt"}).status, 0);
    const std::string first = readFile(dir / "large-1.txt");
    const std::vector<std::string> merge = {"merge", "--into-first", "merged.txt", "large-1.txt", "large-2.txt"};
    const auto appending = [&] { return fs::file_size(dir / "large-1.txt") > first.size(); };
    {
        TarnProcess stopped(dir, merge);
        ASSERT_TRUE(waitFor(appending));
        stopped.signal(SIGTERM);
        const Outcome o = stopped.wait();
        EXPECT_EQ(o.status, 143) << o.err;
        EXPECT_NE(o.err.find("merged.txt was not created"), std::string::npos) << o.err;
        EXPECT_TRUE(readFile(dir / "large-1.txt") == first) << "shard 1 cut back to its own bytes";
        EXPECT_FALSE(fs::exists(dir / "merged.txt"));
    }
    TarnProcess killed(dir, merge);
    ASSERT_TRUE(waitFor(appending));
    killed.signal(SIGKILL);
    killed.wait();
    ASSERT_TRUE(fs::exists(dir / "large-1.txt")) << "killed after the rename: too late to show the recovery";
    const Outcome again = runTarn(dir, merge);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(readFile(dir / "merged.txt") == readFile(dir / "plain.txt"));
}

// ---------------------------------------------------------------------------
// Bytes changed after the search wrote them (an edit, or a power cut that
// lost what the disk had not yet written): a resume reads the file once
// against the checksums of its journal, cuts it back to the last checkpoint
// that verifies, says which bytes failed and how much is redone, and
// finishes the same file. A merge refuses such a shard, naming the range.
// Only a file that holds not even its first checkpoint is refused.

TEST(EditedFiles, ResumeRedoesWhatNoLongerVerifiesAndMergeRefusesIt) {
    Scratch dir;
    const std::string iv = (kRequests / "iv.json").string();
    const std::string reference = singleRun(iv);
    ASSERT_GT(reference.size(), 1500u);
    const auto interrupted = [&] {
        ASSERT_EQ(runTarn(dir, {"search", iv, "-o", "r.txt", "-q"}, {{"TARN_INTERRUPT_AFTER_UNITS", "5"}}).status, 130);
    };
    const auto finished = [&] { ASSERT_EQ(runTarn(dir, {"search", iv, "-o", "r.txt", "-q"}).status, 0); };
    const auto changed = [&] { changeByte(dir / "r.txt", 1000); };
    const auto cut = [&] { fs::resize_file(dir / "r.txt", 1000); };
    const std::vector<std::string> resume = {"search", iv, "-o", "r.txt", "--resume"};
    struct Case {
        const char* name;
        std::function<void()> make, damage;
        std::vector<std::string> command;
        int status;
        std::string message;
        bool namesRange;  // the message goes on with the range around byte 1,000
    };
    const std::vector<Case> cases = {
        {"an interrupted run, a byte changed", interrupted, changed, resume, 0, "tarn: warning: ", true},
        {"a finished run, a byte changed", finished, changed, resume, 0, "tarn: warning: ", true},
        {"an interrupted run cut short", interrupted, cut, resume, 0,
         "tarn: warning: r.txt ends at byte 1,000, before its journal's checkpoint at", false},
        {"a finished shard, a byte changed",
         [&] {
             ASSERT_EQ(runTarn(dir, {"search", iv, "--shard", "1/2", "-o", "r.txt", "-q"}).status, 0);
             ASSERT_EQ(runTarn(dir, {"search", iv, "--shard", "2/2", "-o", "s2.txt", "-q"}).status, 0);
         },
         changed, {"merge", "merged.txt", "r.txt", "s2.txt"}, 2, "merge refused: shard r.txt: ", true},
    };
    for (const auto& c : cases) {
        for (const char* f : {"r.txt", "r.txt.journal", "merged.txt"}) fs::remove(dir / f);
        c.make();
        const std::vector<uint64_t> lengths = checkpointLengths(readFile(dir / "r.txt.journal"));
        ASSERT_GT(lengths.back(), 1000u) << c.name;
        c.damage();
        const std::string damaged = readFile(dir / "r.txt");
        const Outcome o = runTarn(dir, c.command);
        EXPECT_EQ(o.status, c.status) << c.name << "\n" << o.err;
        if (c.status == 0) {
            if (c.namesRange)
                EXPECT_NE(o.err.find(c.message + rangeAround(lengths, 1000) +
                                     " of r.txt no longer hold what the search wrote (edited, or lost in a power "
                                     "cut): cut back to the last checkpoint that verifies, redoing "),
                          std::string::npos)
                    << c.name << ": " << o.err;
            else
                EXPECT_NE(o.err.find(c.message), std::string::npos) << c.name << ": " << o.err;
            EXPECT_TRUE(sameBytes(readFile(dir / "r.txt"), reference)) << c.name;
        } else {
            EXPECT_NE(o.err.find(c.message + rangeAround(lengths, 1000) + " of r.txt no longer hold what"),
                      std::string::npos)
                << c.name << ": " << o.err;
            EXPECT_EQ(readFile(dir / "r.txt"), damaged) << c.name;
            EXPECT_FALSE(fs::exists(dir / "merged.txt")) << c.name;
        }
    }

    // A file that holds not even its first checkpoint (the header): refused
    // with the way out, and left as it is.
    for (const char* f : {"r.txt", "r.txt.journal"}) fs::remove(dir / f);
    interrupted();
    fs::resize_file(dir / "r.txt", 10);
    const Outcome refused = runTarn(dir, resume);
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("cannot resume: r.txt holds 10 bytes, and not even the "), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("start afresh: delete r.txt.journal"), std::string::npos) << refused.err;
    EXPECT_EQ(fs::file_size(dir / "r.txt"), 10u);
}

// ---------------------------------------------------------------------------
// A journal is trusted as far as it verifies: what a kill, a full disk or a
// power cut leaves of its last record is cut off before anything is
// appended, and one that vouches for nothing is started again.

// The last record of a journal: from the line end before its last line.
std::size_t lastRecordSize(const std::string& journal) {
    return journal.size() - journal.rfind('\n', journal.size() - 2) - 1;
}

TEST(TornJournal, EveryCutOfTheLastRecordResumesToTheSameBytes) {
    Scratch dir;
    const std::string iv = (kRequests / "iv.json").string();
    const std::string reference = singleRun(iv);
    ASSERT_EQ(runTarn(dir, {"search", iv, "-o", "base.txt", "-q", "--force"}, {{"TARN_INTERRUPT_AFTER_UNITS", "5"}}).status,
              130);
    const std::string part = readFile(dir / "base.txt"), journal = readFile(dir / "base.txt.journal");
    const std::size_t record = lastRecordSize(journal);
    ASSERT_GT(record, 20u) << journal;
    for (std::size_t cut = 1; cut <= record; ++cut) {
        writeFile(dir / "r.txt", part);
        writeFile(dir / "r.txt.journal", journal.substr(0, journal.size() - cut));
        // Resumed, stopped after a unit (records appended), resumed again.
        const Outcome first = runTarn(dir, {"search", iv, "-o", "r.txt", "--resume", "--force"},
                                      {{"TARN_INTERRUPT_AFTER_UNITS", "1"}});
        EXPECT_EQ(first.status, 130) << "cut " << cut << "\n" << first.err;
        const bool partial = cut < record;
        EXPECT_EQ(first.err.find("r.txt.journal ended in a record cut short or unreadable (" +
                                 std::to_string(record - cut) + " bytes") != std::string::npos,
                  partial)
            << "cut " << cut << "\n" << first.err;
        const Outcome second = runTarn(dir, {"search", iv, "-o", "r.txt", "--resume", "-q", "--force"});
        ASSERT_EQ(second.status, 0) << "cut " << cut << "\n" << second.err;
        EXPECT_TRUE(sameBytes(readFile(dir / "r.txt"), reference)) << "cut " << cut;
    }
}

TEST(TornJournal, AJournalThatVouchesForNothingStartsAgainWithOneLine) {
    const std::string iv = (kRequests / "iv.json").string();
    const std::string reference = singleRun(iv);
    struct Case {
        const char* name;
        std::string journal;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"empty", "", "r.txt.journal is empty"},
        {"magic words cut short", "tarn jour", "r.txt.journal is cut short before its first checkpoint"},
        {"no first checkpoint", "tarn journal 2\nrequest 0123\nshard 1/1\nunits 0 9\ndone 0 7",
         "r.txt.journal is cut short before its first checkpoint"},
    };
    for (const auto& c : cases) {
        for (const bool resume : {false, true}) {
            Scratch dir;
            writeFile(dir / "r.txt", reference.substr(0, 20));
            writeFile(dir / "r.txt.journal", c.journal);
            std::vector<std::string> args = {"search", iv, "-o", "r.txt", "--force"};
            if (resume) args.push_back("--resume");
            const Outcome o = runTarn(dir, args);
            EXPECT_EQ(o.status, 0) << c.name << (resume ? " --resume\n" : "\n") << o.err;
            EXPECT_NE(o.err.find(std::string("tarn: warning: ") + c.says +
                                 " (a search stopped as it began) and vouches for nothing in r.txt: the search starts "
                                 "afresh\n"),
                      std::string::npos)
                << c.name << ": " << o.err;
            EXPECT_TRUE(sameBytes(readFile(dir / "r.txt"), reference)) << c.name;
        }
    }
    // Some other file under the journal's name is not taken for one.
    Scratch dir;
    writeFile(dir / "r.txt.journal", "my notes\n");
    const Outcome foreign = runTarn(dir, {"search", iv, "-o", "r.txt", "--force"});
    EXPECT_EQ(foreign.status, 2) << foreign.err;
    EXPECT_EQ(readFile(dir / "r.txt.journal"), "my notes\n");
}

// ---------------------------------------------------------------------------
// The CSV is part of a finished search: written whole or not at all, and a
// resume makes one that is missing or cut short before it says finished.

TEST(FinishedCsv, AResumeMakesAMissingOrCutCsvAndAFullDiskSaysWhy) {
    Scratch dir;
    const std::string iv = (kRequests / "iv.json").string();
    ASSERT_EQ(runTarn(dir, {"search", iv, "-o", "base.txt", "-q", "--force", "--format", "csv"}).status, 0);
    const std::string result = readFile(dir / "base.txt"), csv = readFile(dir / "base.csv");
    const std::string journal = readFile(dir / "base.txt.journal");
    ASSERT_TRUE(journal.find("\nfinished ") != std::string::npos);
    const std::string unfinished = journal.substr(0, journal.size() - lastRecordSize(journal));
    struct Case {
        const char* name;
        std::string journal;
        std::function<void()> damage;
    };
    const std::vector<Case> cases = {
        {"the CSV missing", journal, [&] { fs::remove(dir / "r.csv"); }},
        {"the CSV cut short by a tarn that said finished first", journal,
         [&] { fs::resize_file(dir / "r.csv", csv.size() / 2); }},
        {"killed while the CSV was written", unfinished,
         [&] {
             fs::remove(dir / "r.csv");
             writeFile(dir / ".r.csv.writing-AbC123", csv.substr(0, 100));  // the temporary it left
         }},
    };
    for (const auto& c : cases) {
        writeFile(dir / "r.txt", result);
        writeFile(dir / "r.csv", csv);
        writeFile(dir / "r.txt.journal", c.journal);
        c.damage();
        const Outcome o = runTarn(dir, {"search", iv, "-o", "r.txt", "--resume", "--force"});
        EXPECT_EQ(o.status, 0) << c.name << "\n" << o.err;
        EXPECT_EQ(readFile(dir / "r.csv"), csv) << c.name;
        EXPECT_EQ(readFile(dir / "r.txt"), result) << c.name;
        EXPECT_FALSE(fs::exists(dir / ".r.csv.writing-AbC123")) << c.name;
        const Outcome again = runTarn(dir, {"search", iv, "-o", "r.txt", "--resume"});
        EXPECT_NE(again.err.find("r.txt is already finished"), std::string::npos) << c.name << ": " << again.err;
        EXPECT_EQ(again.err.find("wrote its CSV"), std::string::npos) << c.name << ": a whole CSV is kept as it is";
    }

    // No room for the CSV (a file size limit stands in for a full disk):
    // the reason, no CSV cut short, no temporary left.
    fs::remove(dir / "r.csv");
    const Outcome full =
        TarnProcess(dir, {"search", iv, "-o", "r.txt", "--resume", "--format", "csv", "-q"}, {}, 100).wait();
    EXPECT_EQ(full.status, 1) << full.err;
    EXPECT_NE(full.err.find("cannot write r.csv: File too large"), std::string::npos) << full.err;
    EXPECT_FALSE(fs::exists(dir / "r.csv"));
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".r.csv.writing-"), std::string::npos) << entry.path();
}

// ---------------------------------------------------------------------------
// A finished result is kept: another search into it is refused before it
// touches anything, the same search says it is finished, and --overwrite
// replaces it and the CSV beside it.

TEST(FinishedResults, AnotherSearchIsRefusedTheSameOneIsFinishedOverwriteReplaces) {
    Scratch dir;
    const std::string iv = (kRequests / "iv.json").string();
    const std::string window = (kRequests / "window.json").string();
    ASSERT_EQ(runTarn(dir, {"search", window, "-q", "--force", "--format", "csv"}).status, 0);
    const std::string result = readFile(dir / "result.txt"), csv = readFile(dir / "result.csv");
    struct Step {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const std::vector<Step> kept = {
        {{"search", iv}, 2,
         "tarn: result.txt holds the finished result of another search (the request with digest "},
        {{"search", iv, "--format", "csv"}, 2, "choose another --output, or give --overwrite to replace it\n"},
        {{"search", iv, "--resume"}, 2, "give --overwrite without --resume to replace it"},
        {{"search", window}, 0, "tarn: result.txt is already finished ("},
        {{"search", window, "--format", "csv"}, 0, "; wrote its CSV result.csv\n"},
    };
    for (const auto& step : kept) {
        const Outcome o = runTarn(dir, step.args);
        EXPECT_EQ(o.status, step.status) << o.err;
        EXPECT_NE(o.err.find(step.says), std::string::npos) << o.err;
        EXPECT_EQ(readFile(dir / "result.txt"), result);
        EXPECT_EQ(readFile(dir / "result.csv"), csv);
    }
    const Outcome replaced = runTarn(dir, {"search", iv, "-q", "--force", "--overwrite"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_TRUE(sameBytes(readFile(dir / "result.txt"), singleRun(iv)));
    EXPECT_FALSE(fs::exists(dir / "result.csv")) << "the old search's CSV beside the new result";

    // A CSV that no journal of this search vouches for.
    writeFile(dir / "other.csv", "a,b\r\n");
    const Outcome beside = runTarn(dir, {"search", iv, "-o", "other.txt", "-q", "--force"});
    EXPECT_EQ(beside.status, 2) << beside.err;
    EXPECT_NE(beside.err.find("other.csv is the CSV of another search"), std::string::npos) << beside.err;
    EXPECT_FALSE(fs::exists(dir / "other.txt"));
    EXPECT_EQ(runTarn(dir, {"search", iv, "-o", "other.txt", "-q", "--force", "--overwrite"}).status, 0);
    EXPECT_FALSE(fs::exists(dir / "other.csv"));
}

// ---------------------------------------------------------------------------
// Signals in the middle of a search: whole lines in walk order, a summary
// that says where it stopped, and a resume that completes the same file.

// Every key combination for two hours: a second or two on one thread.
void writeLongRequest(const Scratch& dir) {
    writeFile(dir / "long.json", R"({"dateRange": [4, 4, 29, 4, 4, 29], "timeRange": [15, 0, 0, 16, 59, 59],
        "timer0Min": 3193, "timer0Max": 3195, "word5High": 96, "messageWord6": 4660, "messageWord7": 1450744508,
        "keySearch": 1, "keyRules": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0], "ivFrameMin": 0, "ivFrameMax": 5,
        "ivBounds": [31, 31, 31, 31, 31, 31, 30, 30, 0, 0, 0, 0], "hiddenPowerType": -1})");
}

TEST(Signals, StopLeavesAPrefixOfWholeLinesThatResumesToTheSameFile) {
    Scratch dir;
    writeLongRequest(dir);
    ASSERT_EQ(runTarn(dir, {"search", "long.json", "-o", "reference.txt", "-q"}).status, 0);
    const std::string reference = readFile(dir / "reference.txt");

    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, {SIGTERM, 143}, {SIGKILL, 137}}) {
        fs::remove(dir / "r.txt");
        fs::remove(dir / "r.txt.journal");
        TarnProcess search(dir, {"search", "long.json", "-j", "1", "-o", "r.txt"});
        // The journal's second checkpoint (four lines of identity, then the
        // start): whole minutes are in the file.
        ASSERT_TRUE(waitFor([&] { return lineCount(readFile(dir / "r.txt.journal")) >= 6; }));
        search.signal(signal);
        const Outcome o = search.wait();
        EXPECT_EQ(o.status, status) << o.err;
        const std::string part = readFile(dir / "r.txt");
        if (signal != SIGKILL) {
            EXPECT_TRUE(startsWith(reference, part)) << "whole lines in walk order";
            EXPECT_TRUE(part.size() > reference.find('\n') + 1 && part.back() == '\n') << "some whole minutes";
            // The summary names the signal and the last whole unit's time;
            // how far the search got before the signal landed is the
            // machine's (a fast one may be past the first hour).
            EXPECT_NE(o.err.find(std::string("stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                 " after 2004-04-29 "),
                      std::string::npos)
                << o.err;
        }
        EXPECT_TRUE(startsWith(part, reference.substr(0, reference.find('\n') + 1))) << "the header comes first";
        const Outcome resumed = runTarn(dir, {"search", "long.json", "-o", "r.txt", "-q", "--resume"});
        ASSERT_EQ(resumed.status, 0) << resumed.err;
        EXPECT_TRUE(sameBytes(readFile(dir / "r.txt"), reference)) << "resumed after signal " << signal;
    }
}

// Durable checkpoints, seen in the system calls of a search (strace): every
// journal record vouches only for output bytes that a sync call had already
// covered when it began, and is synced itself before the next record and
// before the end. The writer goes on appending while the syncer works, so
// what counts is the length a record names, not the order of the calls.
TEST(DurableCheckpoints, EachRecordFollowsTheSyncOfItsBytesAndIsSyncedItself) {
    if (std::system("strace -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "no strace";
    Scratch dir;
    writeLongRequest(dir);
    // LeakSanitizer cannot run under ptrace: off for the traced search of a
    // sanitizer build.
    const std::string command = "cd '" + dir.path().string() +
                                "' && ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -s 512 -o trace.txt "
                                "-e trace=openat,close,write,writev,fsync,fdatasync '" +
                                TARN_PROGRAM + "' search long.json -j 1 -o r.txt -q --force";
    const int status = std::system(command.c_str());
    const std::string trace = readFile(dir / "trace.txt");
    if (status != 0 && trace.empty()) GTEST_SKIP() << "strace could not trace (ptrace not permitted)";
    ASSERT_EQ(status, 0);
    std::map<int, std::string> files;  // open descriptors and their paths
    uint64_t written = 0, synced = 0;  // bytes of r.txt written, and covered by a sync call begun
    bool recordUnsynced = false;
    std::size_t records = 0;
    const std::regex call(
        R"re(^\d+ +(openat|close|write|writev|fsync|fdatasync)\((?:AT_FDCWD, "([^"]*)"|(\d+))(.*?)(?:= (-?\d+)|<unfinished \.\.\.>)?$)re");
    const std::regex size(R"re(, (\d+)\)? *$)re");
    const std::regex checkpoint(R"re((?:done|finished) \d+ (\d+) )re");
    const std::regex iovLength(R"re(iov_len=(\d+))re");
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, call)) continue;
        const std::string name = m[1];
        if (name == "openat") {
            if (m[5].matched && std::stoi(m[5]) >= 0) files[std::stoi(m[5])] = m[2];
            continue;
        }
        const int fd = std::stoi(m[3]);
        const std::string file = files.count(fd) ? files[fd] : "";
        const std::string args = m[4];
        if (name == "close") {
            files.erase(fd);
        } else if (file == "r.txt" && (name == "write" || name == "writev")) {
            // The bytes asked for: write's count, or writev's buffer lengths.
            std::smatch n;
            if (name == "write" && std::regex_search(args, n, size)) written += std::stoull(n[1]);
            for (std::sregex_iterator k(args.begin(), args.end(), iovLength), end; k != end; ++k)
                written += std::stoull((*k)[1]);
        } else if (file == "r.txt" && (name == "fsync" || name == "fdatasync")) {
            synced = written;
        } else if (file == "r.txt.journal" && name == "write") {
            bool isRecord = false;
            for (std::sregex_iterator k(args.begin(), args.end(), checkpoint), end; k != end; ++k) {
                isRecord = true;
                EXPECT_LE(std::stoull((*k)[1]), synced) << "a record names bytes no sync had covered: " << line;
            }
            if (!isRecord) continue;
            ++records;
            EXPECT_FALSE(recordUnsynced) << "a record after one not synced: " << line;
            recordUnsynced = true;
        } else if (file == "r.txt.journal" && (name == "fsync" || name == "fdatasync")) {
            recordUnsynced = false;
        }
    }
    EXPECT_GE(records, 4u) << "the journal's start, checkpoints, the end and finished";
    EXPECT_FALSE(recordUnsynced) << "the last record was not synced";
}

// A second stop signal ends the process at once, after one line saying what
// the file holds; the resume still gives the whole search's bytes.
TEST(Signals, ASecondStopEndsAtOnceSayingWhatTheFileHolds) {
    Scratch dir;
    writeLongRequest(dir);
    ASSERT_EQ(runTarn(dir, {"search", "long.json", "-o", "reference.txt", "-q"}).status, 0);
    TarnProcess search(dir, {"search", "long.json", "-j", "1", "-o", "r.txt"});
    ASSERT_TRUE(waitFor([&] { return lineCount(readFile(dir / "r.txt.journal")) >= 6; }));
    // Two kinds, so that the two are not merged into one; pending together,
    // either may be taken first.
    search.signal(SIGINT);
    search.signal(SIGTERM);
    const Outcome o = search.wait();
    EXPECT_TRUE(o.status == 130 || o.status == 143) << o.status << "\n" << o.err;
    const std::string second = o.status == 130 ? "SIGINT" : "SIGTERM";
    EXPECT_NE(o.err.find("tarn: stopped at once by a second " + second +
                         ": r.txt holds the whole work units of its last checkpoint, perhaps followed by part of one; "
                         "--resume cuts that off and goes on\n"),
              std::string::npos)
        << o.err;
    const Outcome resumed = runTarn(dir, {"search", "long.json", "-o", "r.txt", "-q", "--resume"});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_TRUE(sameBytes(readFile(dir / "r.txt"), readFile(dir / "reference.txt")));
}

// What a stopped, a resumed and a quiet search print, and the CSV a resume
// finishes because its journal says the run had one.
TEST(Summaries, QuietPrintsOnlyTheStopResumeCountsTheWholeFileAndFinishesTheCsv) {
    Scratch dir;
    const std::string iv = (kRequests / "iv.json").string();
    const std::string reference = singleRun(iv);
    const std::string lines = countText(lineCount(reference) - 1) + " lines";
    struct Step {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        int status;
        std::vector<std::string> expected;  // each in stderr, in this order
        std::size_t stderrLines;
    };
    const std::vector<Step> steps = {
        {{"search", iv, "-o", "r.txt", "-q", "--format", "csv"}, {{"TARN_INTERRUPT_AFTER_UNITS", "4"}}, 130,
         {"tarn: stopped by SIGINT after 2013-01-31 15:00 (44.4% of seeds):", "in r.txt, r.csv; continue with --resume"},
         1},
        {{"search", iv, "-o", "r.txt", "--resume"}, {}, 0,
         {"tarn: resuming r.txt after 2013-01-31 15:00 (", "lines already)",
          "tarn: done: 4,320 seeds," + lines + " (this run: 2,400 seeds in", "; r.txt (", "), r.csv\n"},
         3},
        {{"search", iv, "-o", "r.txt", "--resume", "-q"}, {}, 0, {}, 0},
        {{"search", iv, "-o", "q.txt", "-q"}, {}, 0, {}, 0},
        {{"search", iv, "-o", "s.txt", "--shard", "1/12"}, {}, 0,
         {"tarn: warning: 12 shards of 9 work units: 3 shards will be empty, this one among them\n",
          "tarn: done: 0 seeds, 0 lines in"},
         3},
        {{"search", iv, "-o", "s.txt", "--shard", "2/12", "-q", "--overwrite"}, {}, 0, {}, 0},
    };
    for (const auto& step : steps) {
        const Outcome o = runTarn(dir, step.args, step.env);
        EXPECT_EQ(o.status, step.status) << o.err;
        std::size_t at = 0;
        for (const auto& text : step.expected) {
            at = o.err.find(text, at);
            EXPECT_NE(at, std::string::npos) << text << " in:\n" << o.err;
        }
        EXPECT_EQ(lineCount(o.err), step.stderrLines) << o.err;
    }
    EXPECT_TRUE(sameBytes(readFile(dir / "r.txt"), reference));
    const Outcome csv = runTarn(dir, {"show", "--csv", "r.txt"});
    EXPECT_EQ(readFile(dir / "r.csv"), "\xEF\xBB\xBF" + csv.out) << "the whole file's CSV, with its byte order mark";

    ASSERT_EQ(runTarn(dir, {"search", iv, "-o", "plain.txt", "-q", "--format", "csv", "--no-csv-bom"}).status, 0);
    EXPECT_EQ(readFile(dir / "plain.csv"), csv.out);

    // A resume that adds the CSV notes it in the journal, which stays readable.
    ASSERT_EQ(runTarn(dir, {"search", iv, "-o", "late.txt", "-q"}, {{"TARN_INTERRUPT_AFTER_UNITS", "2"}}).status, 130);
    ASSERT_EQ(runTarn(dir, {"search", iv, "-o", "late.txt", "-q", "--resume", "--format", "csv"}).status, 0);
    EXPECT_EQ(readFile(dir / "late.csv"), "\xEF\xBB\xBF" + csv.out);
    const Outcome again = runTarn(dir, {"search", iv, "-o", "late.txt", "--resume"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("late.txt is already finished"), std::string::npos) << again.err;

    // --format csv on a resume of a finished search writes the CSV it asks for.
    ASSERT_EQ(runTarn(dir, {"search", iv, "-o", "done.txt", "-q"}).status, 0);
    const Outcome added = runTarn(dir, {"search", iv, "-o", "done.txt", "--resume", "--format", "csv"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_NE(added.err.find("done.txt is already finished ("), std::string::npos) << added.err;
    EXPECT_NE(added.err.find(" lines); wrote its CSV done.csv\n"), std::string::npos) << added.err;
    EXPECT_EQ(readFile(dir / "done.csv"), "\xEF\xBB\xBF" + csv.out);
}

// A write that fails in the middle of a search (the file size limit stands in
// for a full disk): exit 1 with the reason, whole units left in the file, and
// a resume once there is room completes the same file.
TEST(FailedWrite, ReportsTheReasonKeepsWholeUnitsAndResumes) {
    Scratch dir;
    const std::string request = (kRequests / "lcg-iv.json").string();
    const std::string reference = singleRun(request);
    ASSERT_GT(reference.size(), 4000u);
    const Outcome full = TarnProcess(dir, {"search", request, "-j", "2", "-o", "r.txt", "-q"}, {}, 4000).wait();
    EXPECT_EQ(full.status, 1) << full.err;
    EXPECT_NE(full.err.find("cannot write r.txt: File too large"), std::string::npos) << full.err;
    const std::string part = readFile(dir / "r.txt");
    EXPECT_TRUE(startsWith(reference, part) && part.back() == '\n') << "whole lines in walk order";
    const Outcome resumed = runTarn(dir, {"search", request, "-o", "r.txt", "-q", "--resume"});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_TRUE(sameBytes(readFile(dir / "r.txt"), reference));
}

// ---------------------------------------------------------------------------
// tarn show and --format csv: the Shift-JIS file for people and spreadsheets.

std::size_t displayWidth(const std::string& utf8) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xC0) == 0x80) continue;
        width += c >= 0xE3 ? 2 : 1;  // the header's kana and kanji (U+3000 on) are wide
    }
    return width;
}

TEST(Show, TableAlignsColumnsAndCsvMatchesTheSearchsCsv) {
    Scratch dir;
    const std::string window = (kRequests / "window.json").string();
    ASSERT_EQ(runTarn(dir, {"search", window, "-q", "--format", "csv"}).status, 0);

    const Outcome csv = runTarn(dir, {"show", "--csv", "result.txt"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(readFile(dir / "result.csv"), "\xEF\xBB\xBF" + csv.out) << "the file starts with a byte order mark";
    EXPECT_TRUE(startsWith(csv.out, "年,月,日,時,分,秒,Timer0,性格値乱数消費,初期seed\r\n13,1,30,15,")) << csv.out.substr(0, 120);
    EXPECT_EQ(lineCount(csv.out), lineCount(readFile(dir / "result.txt")));

    const Outcome table = runTarn(dir, {"show", "result.txt"});
    ASSERT_EQ(table.status, 0) << table.err;
    std::istringstream rows(table.out);
    std::string header, row;
    std::getline(rows, header);
    EXPECT_TRUE(startsWith(header, "年  月  日  時  分  秒  Timer0")) << header;
    while (std::getline(rows, row))  // every column as wide as its widest field; the seed, 16 digits, ends the row
        EXPECT_EQ(displayWidth(row), displayWidth(header) - displayWidth("初期seed") + 16) << row;
}

// What tarn show reads: the result file in either form it is written, and
// nothing else, each refusal saying what the file is.

// The window request's result file, its CSV and its English CSV in `dir`.
void writeWindowResults(const Scratch& dir) {
    const std::string window = (kRequests / "window.json").string();
    ASSERT_EQ(runTarn(dir, {"search", window, "-q", "--format", "CSV"}).status, 0);
    ASSERT_EQ(runTarn(dir, {"search", window, "-q", "-o", "english.txt", "--format", "csv", "--english"}).status, 0);
}

TEST(Show, ReadsResultFilesAndTheirCsvAndSaysWhatAnythingElseIs) {
    Scratch dir;
    writeWindowResults(dir);
    const std::string txt = readFile(dir / "result.txt");
    const std::string csv = readFile(dir / "result.csv");
    const std::string sjisHeader = txt.substr(0, txt.find('\n') + 1);
    struct Case {
        const char* name;
        std::string content;
        int status;
        const char* expected;  // the start of stdout, or a part of the message
    };
    const std::vector<Case> cases = {
        {"the Shift-JIS result", txt, 0, "年  月  日  時  分  秒  Timer0  性格値乱数消費  初期seed\n13   1  30"},
        {"its CSV", csv, 0, "年  月  日  時  分  秒  Timer0"},
        {"its CSV without a byte order mark", startsWith(csv, "\xEF\xBB\xBF") ? csv.substr(3) : csv, 0,
         "年  月  日  時  分  秒  Timer0"},
        {"the English CSV", readFile(dir / "english.csv"), 0, "year  month  day  hour  minute  second  Timer0"},
        {"an empty file", "", 2, "the file is empty"},
        {"UTF-16", std::string("\xFF\xFE\x74\x00", 4), 2, "UTF-16 text, not a result file"},
        {"a journal", readFile(dir / "result.txt.journal"), 2, "the journal of a search, not its result file"},
        {"binary data", std::string("\x7F" "ELF\x02\x01\x01\x00\x00\n", 10), 2, "binary data, not a result file"},
        {"other text", "name,value\r\nx,1\r\n", 2, "its first line \"name,value\" is not the header of a result file"},
        {"the header in Shift-JIS with a byte order mark", "\xEF\xBB\xBF" + sjisHeader, 2, "is not the header"},
        {"LF line ends", txt.substr(0, txt.find('\r')) + "\n", 2, "its lines end in LF, not CR LF"},
        {"no line end", std::string(5000, 'x'), 2, "no line end in its first 4 KB"},
    };
    for (const auto& c : cases) {
        writeFile(dir / "shown", c.content);
        const Outcome o = runTarn(dir, {"show", "shown"});
        EXPECT_EQ(o.status, c.status) << c.name << "\n" << o.err;
        if (c.status == 0)
            EXPECT_TRUE(startsWith(o.out, c.expected)) << c.name << "\n" << o.out.substr(0, 200);
        else
            EXPECT_TRUE(startsWith(o.err, "tarn: shown: ") && o.err.find(c.expected) != std::string::npos)
                << c.name << ": " << o.err;
    }

    // A last line without its line end (a search stopped at once) could
    // read as whole: a seed cut short is still hex. It is left out, and said.
    writeFile(dir / "shown", txt + "13,1,30,15,0,1,c7a,12,6F4B");
    for (const bool csvOut : {false, true}) {
        std::vector<std::string> args = {"show", "shown"}, whole = {"show", "result.txt"};
        if (csvOut) args.push_back("--csv"), whole.push_back("--csv");
        const Outcome torn = runTarn(dir, args);
        EXPECT_EQ(torn.status, 0) << torn.err;
        EXPECT_EQ(torn.out, runTarn(dir, whole).out) << "csv " << csvOut;
        EXPECT_NE(torn.err.find("tarn: shown: the last line is cut off (it has no line end) and is left out"),
                  std::string::npos)
            << torn.err;
    }
}

// The header and the lines from + 1 to from + count after it of a table,
// each with its cells between single spaces (the widths follow the rows
// shown).
std::string tableLines(const std::string& table, std::size_t from, std::size_t count) {
    std::istringstream in(table);
    std::string line, text;
    for (std::size_t i = 0; std::getline(in, line); ++i) {
        if (i != 0 && (i <= from || i > from + count)) continue;
        std::istringstream cells(line);
        std::string cell, row;
        while (cells >> cell) row += (row.empty() ? "" : " ") + cell;
        text += row + "\n";
    }
    return text;
}

// Kana or kanji (U+3000 to U+9FFF, lead bytes E3 to E9) in UTF-8 text; the
// arrows of the key column (U+2190 on) are not.
bool hasJapanese(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0xE3 && b <= 0xE9;
    });
}

TEST(Show, OffsetLimitAndEnglishNames) {
    Scratch dir;
    for (const char* mode : {"lcg-iv", "inheritance"})
        ASSERT_EQ(runTarn(dir, {"search", (kRequests / (std::string(mode) + ".json")).string(), "-q", "-o",
                                std::string(mode) + ".txt"})
                      .status,
                  0);
    const std::string full = runTarn(dir, {"show", "lcg-iv.txt"}).out;
    ASSERT_GT(lineCount(full), 8u);
    struct Case {
        std::vector<std::string> args;
        std::string expected;  // a part of the output; with `table`, the whole table with cells squeezed
        bool table = false;
    };
    const std::vector<Case> cases = {
        {{"--limit", "3"}, tableLines(full, 0, 3), true},
        {{"--offset", "2", "--limit", "4"}, tableLines(full, 2, 4), true},
        {{"--offset", "100000"}, tableLines(full, 0, 0), true},
        {{"--limit", "0"}, tableLines(full, 0, 0), true},
        {{"--csv", "--offset", "1", "--limit", "1"}, "年,月,日,時,分,秒,Timer0,性格値乱数消費,性格,H,A,B,C,D,S,めざパ,威力,初期seed\r\n13,"},
        {{"--english", "--limit", "1"}, "year  month  day  hour  minute  second  Timer0  position  nature "},
        {{"--english", "--limit", "1"}, "  Lax "},
        {{"--english", "--limit", "1"}, "  Steel "},
        {{"--csv", "--english"}, ",Lax,31,31,5,27,20,9,Steel,42,"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"show", "lcg-iv.txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = runTarn(dir, args);
        EXPECT_EQ(o.status, 0) << o.err;
        if (c.table)
            EXPECT_EQ(tableLines(o.out, 0, 1000000), c.expected) << c.args[0];
        else
            EXPECT_NE(o.out.find(c.expected), std::string::npos) << c.args[0] << "\n" << o.out.substr(0, 300);
    }
    // No Japanese name is left in English; the parents of inherited values too.
    const Outcome english = runTarn(dir, {"show", "lcg-iv.txt", "--english"});
    EXPECT_EQ(lineCount(english.out), lineCount(full));
    EXPECT_FALSE(hasJapanese(english.out)) << english.out.substr(0, 300);
    const Outcome inherited = runTarn(dir, {"show", "inheritance.txt", "--english"});
    EXPECT_TRUE(startsWith(inherited.out, "year ")) << inherited.out.substr(0, 300);
    EXPECT_TRUE(std::regex_search(inherited.out, std::regex("  [HABCDS]-(first|second)  "))) << inherited.out.substr(0, 300);
    EXPECT_FALSE(hasJapanese(inherited.out)) << inherited.out.substr(0, 300);
}

// The journal keeps the CSV's names: a resume finishes an English CSV in
// English.
TEST(Show, AResumeFinishesAnEnglishCsvInEnglish) {
    Scratch dir;
    const std::string request = (kRequests / "lcg-iv.json").string();
    ASSERT_EQ(runTarn(dir, {"search", request, "-q", "-o", "r.txt", "--format", "csv", "--english"},
                      {{"TARN_INTERRUPT_AFTER_UNITS", "2"}})
                  .status,
              130);
    ASSERT_EQ(runTarn(dir, {"search", request, "-q", "-o", "r.txt", "--resume"}).status, 0);
    ASSERT_EQ(runTarn(dir, {"search", request, "-q", "-o", "whole.txt", "--format", "csv", "--english"}).status, 0);
    EXPECT_TRUE(startsWith(readFile(dir / "r.csv"), "\xEF\xBB\xBFyear,month,day,"));
    EXPECT_EQ(readFile(dir / "r.csv"), readFile(dir / "whole.csv"));
}

// The first rows are out while the file is still being written: a FIFO fed
// far past the look-ahead and held open until they have arrived.
TEST(Show, StreamsTheFirstRowsBeforeTheFileEnds) {
    Scratch dir;
    writeWindowResults(dir);
    const std::string txt = readFile(dir / "result.txt");
    const std::string header = txt.substr(0, txt.find('\n') + 1);
    const std::string row = "13,1,30,15,0,4,c79,175,278A475B9B5B68F8\r\n";
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    TarnProcess show(dir, {"show", "fifo"});
    std::ofstream feed(dir / "fifo", std::ios::binary);
    feed << header;
    for (int i = 0; i < 3000; ++i) feed << row;
    feed.flush();
    const auto shownLines = [&] {
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind("stdout-", 0) == 0 && lineCount(readFile(e.path())) >= 1000)
                return true;
        return false;
    };
    EXPECT_TRUE(waitFor(shownLines, std::chrono::seconds(20))) << "nothing shown before the end of the file";
    feed.close();
    const Outcome o = show.wait();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(lineCount(o.out), 3001u);
}

// On a terminal a table longer than the screen goes through $PAGER; a short
// one, or PAGER set to nothing, is printed directly.
TEST(Show, PagesTablesLongerThanTheTerminal) {
    Scratch dir;
    writeWindowResults(dir);
    const std::string table = runTarn(dir, {"show", "result.txt"}).out;
    ASSERT_GT(lineCount(table), 12u);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* pager;
        bool paged;
    };
    const std::vector<Case> cases = {
        {"longer than the screen", {}, "cat > paged.txt", true},
        {"fits the screen", {"--limit", "8"}, "cat > paged.txt", false},
        {"no pager wanted", {}, "", false},
    };
    for (const auto& c : cases) {
        fs::remove(dir / "paged.txt");
        std::vector<std::string> args = {"show", "result.txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = runTarnOnTerminal(dir, args, {{"PAGER", c.pager}}, 10, 80);
        if (o.status == -1) GTEST_SKIP() << "no pseudo-terminal here";
        EXPECT_EQ(o.status, 0) << c.name << "\n" << o.err;
        EXPECT_EQ(fs::exists(dir / "paged.txt"), c.paged) << c.name;
        if (c.paged) {
            EXPECT_EQ(readFile(dir / "paged.txt"), table) << c.name;
            EXPECT_EQ(o.out, "") << c.name;
        } else {
            EXPECT_NE(o.out.find("年  月"), std::string::npos) << c.name;
        }
    }
    // A pager quit long before the end of a table far larger than a pipe
    // holds: tarn stops writing and ends normally.
    const std::string txt = readFile(dir / "result.txt");
    std::string big = txt;
    for (int i = 0; i < 200; ++i) big += txt.substr(txt.find('\n') + 1);
    writeFile(dir / "big.txt", big);
    ASSERT_GT(big.size(), 200000u);
    const Outcome quit = runTarnOnTerminal(dir, {"show", "big.txt"}, {{"PAGER", "head -1 > paged.txt"}}, 10, 80);
    EXPECT_EQ(quit.status, 0) << quit.err;
    EXPECT_EQ(lineCount(readFile(dir / "paged.txt")), 1u);
}

// ---------------------------------------------------------------------------
// Bytes from a file reach the terminal escaped: control characters as \x1b,
// invalid UTF-8 as \xNN.

TEST(TerminalSafety, BytesFromFilesArePrintedEscaped) {
    Scratch dir;
    writeWindowResults(dir);
    const std::string attack = "\x1b[2J\x1b]0;HACKED\x07";
    const std::string txt = readFile(dir / "result.txt");
    const std::string header = txt.substr(0, txt.find('\n') + 1);
    struct Case {
        const char* name;
        std::string file;
        std::string content;
        std::vector<std::string> args;
        const char* mark = "\\x1b";  // how the escape character is shown
    };
    const std::vector<Case> cases = {
        {"a TOML value", "bad.toml", "mode = \"" + attack + "\"\n", {"check", "bad.toml"}},
        {"a TOML field name", "key.toml", "mode = \"iv\"\n\"" + attack + "\" = 1\n", {"check", "key.toml"}},
        {"a JSON field name", "bad.json", "{\"" + attack + "\": 1}", {"search", "bad.json"}, "U+001B"},
        // A binary file is refused as not UTF-8 before any of it is quoted.
        {"a binary request", "bin.toml", std::string("\x7F" "ELF\x1b[2J\xFF\x00\x01", 10), {"check", "bin.toml"},
         "not UTF-8"},
        {"a tarn show cell", "cells.txt", header + "13,1,30," + attack + ",0,4,c79,175,278A475B9B5B68F8\r\n",
         {"show", "cells.txt"}},
        {"a tarn show CSV cell on a terminal", "cells.txt", header + "13,1,30," + attack + ",0\r\n",
         {"show", "cells.txt", "--csv"}},
        {"a line that is no header", "text.txt", attack + "\r\n", {"show", "text.txt"}},
        // File names come from globs and folders too.
        {"a request's name in tarn check", attack + ".json", readFile(kRequests / "iv.json"), {"check", attack + ".json"}},
        {"file names in a search's summary", attack + ".json", readFile(kRequests / "iv.json"),
         {"search", attack + ".json", "-o", attack + ".txt", "--format", "csv"}},
    };
    for (const auto& c : cases) {
        writeFile(dir / c.file, c.content);
        const bool terminal = c.args.size() > 2 && c.args[2] == "--csv";
        const Outcome o = terminal ? runTarnOnTerminal(dir, c.args, {}, 24, 200) : runTarn(dir, c.args);
        if (o.status == -1) continue;  // no pseudo-terminal here
        const std::string printed = o.out + o.err;
        EXPECT_EQ(printed.find('\x1b'), std::string::npos) << c.name << ": " << printed;
        EXPECT_EQ(printed.find('\x07'), std::string::npos) << c.name;
        EXPECT_NE(printed.find(c.mark), std::string::npos) << c.name << ": " << printed;
    }
}

// ---------------------------------------------------------------------------
// Option errors read as tarn's other messages, with the usage line of the
// subcommand; counts of one are singular.

TEST(Options, ErrorsCarryThePrefixAndTheUsageLine) {
    Scratch dir;
    const std::string iv = (kRequests / "iv.json").string();
    struct Case {
        std::vector<std::string> args;
        const char* message;
        const char* usage;
    };
    const std::vector<Case> cases = {
        {{"search", iv, "--colour"}, "tarn: the following argument was not expected: --colour", "Usage: tarn search "},
        {{"search", iv, "--format", "xml"}, "xml", "Usage: tarn search "},
        // A missing positional names what was given in its place.
        {{"show"}, "tarn: FILE is required: nothing was given after `tarn show`", "Usage: tarn show "},
        {{"show", "--english", "--limit", "3"}, "tarn: FILE is required; given only: --english --limit 3",
         "Usage: tarn show "},
        {{"show", "r.txt", "--limit", "many"}, "many", "Usage: tarn show "},
        // A negative count is refused, not read as a huge unsigned one.
        {{"show", "r.txt", "--limit", "-3"}, "--limit: -3: a count is a whole number, 0 or more", "Usage: tarn show "},
        {{"show", "r.txt", "--offset=-1"}, "--offset: -1: a count is a whole number", "Usage: tarn show "},
        {{"check", iv, "--threads", "-2"}, "--threads", "Usage: tarn check "},
        {{"merge", "out.txt"}, "tarn: SHARD is required; given only: out.txt", "Usage: tarn merge "},
        {{"merge", "out.txt", "a.txt", "--format", "xls"}, "xls", "Usage: tarn merge "},
        {{"completion", "fish"}, "fish", "Usage: tarn completion "},
        {{}, "tarn: a subcommand is required", "Usage: tarn "},
        {{"frobnicate"}, "tarn: frobnicate: no such subcommand; there are search, check,", "Usage: tarn "},
        {{"serach"}, "completion; did you mean search?", "Usage: tarn "},
        {{"search", iv, "--shard", "3/2"}, "tarn: --shard 3/2: K/N", "Usage: tarn search "},
        {{"check", iv, "--max-size", "lots"}, "tarn: --max-size lots: a size", "Usage: tarn check "},
    };
    for (const auto& c : cases) {
        const Outcome o = runTarn(dir, c.args);
        EXPECT_EQ(o.status, 2) << c.message;
        EXPECT_TRUE(startsWith(o.err, "tarn: ")) << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(c.usage), std::string::npos) << o.err;
    }
    const Outcome english = runTarn(dir, {"search", iv, "--english"});
    EXPECT_EQ(english.status, 2);
    EXPECT_NE(english.err.find("--format csv"), std::string::npos) << english.err;
}

// A word that starts with '/' is a path, never an option in Windows' style
// (the parser is the one tarn.exe uses; .ci/windows-tarn.sh runs it there).
TEST(Options, AWordStartingWithASlashIsAPath) {
    Scratch dir;
    const std::string request = (dir / "iv.json").string(), output = (dir / "r.txt").string();
    ASSERT_EQ(request.front(), '/');
    fs::copy_file(kRequests / "iv.json", request);
    const Outcome check = runTarn(dir, {"check", request});
    EXPECT_EQ(check.status, 0) << check.err;
    const Outcome search = runTarn(dir, {"search", request, "-o", output, "-q"});
    ASSERT_EQ(search.status, 0) << search.err;
    const Outcome show = runTarn(dir, {"show", output, "--limit", "2"});
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(lineCount(show.out), 3u) << show.out;
}

TEST(Options, DashAsTheOutputIsStandardOutput) {
    Scratch dir;
    const std::string iv = (kRequests / "iv.json").string();
    const bool journalBefore = fs::exists("/dev/stdout.journal");  // then not this test's
    const Outcome piped = runTarn(dir, {"search", iv, "-o", "-", "-q"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_FALSE(fs::exists(dir / "-"));
    ASSERT_EQ(runTarn(dir, {"search", iv, "-q"}).status, 0);
    EXPECT_EQ(piped.out, readFile(dir / "result.txt"));
    // Redirected to a file, /dev/stdout is that file: still no journal
    // beside /dev/stdout, and nothing that needs one.
    const std::string into = (dir / "into.txt").string();
    ASSERT_EQ(std::system(("'" + std::string(TARN_PROGRAM) + "' search '" + iv + "' -o - -q > '" + into + "'").c_str()), 0);
    EXPECT_EQ(readFile(into), readFile(dir / "result.txt"));
    if (!journalBefore) {
        EXPECT_FALSE(fs::exists("/dev/stdout.journal"));
    }
    for (const std::vector<std::string>& more : {std::vector<std::string>{"--resume"}, {"--shard", "1/2"}, {"--format", "csv"}}) {
        std::vector<std::string> args = {"search", iv, "-o", "-"};
        args.insert(args.end(), more.begin(), more.end());
        const Outcome o = runTarn(dir, args);
        EXPECT_EQ(o.status, 2) << more[0];
        EXPECT_NE(o.err.find("standard output keeps no journal and no CSV beside it: " + more[0]), std::string::npos)
            << o.err;
    }
    const Outcome merge = runTarn(dir, {"merge", "-", "a.txt"});
    EXPECT_EQ(merge.status, 2);
    EXPECT_NE(merge.err.find("merge writes a file"), std::string::npos) << merge.err;
    EXPECT_FALSE(fs::exists(dir / "-"));
}

TEST(Options, CountsOfOneAreSingular) {
    Scratch dir;
    writeFile(dir / "one.json", R"({"dateRange": [13, 1, 2, 13, 1, 2], "timeRange": [15, 1, 37, 15, 1, 37],
        "timer0Min": 3194, "timer0Max": 3194, "word5High": 96, "messageWord6": 4660, "messageWord7": 1450744508,
        "ivFrameMin": 0, "ivFrameMax": 0, "hiddenPowerType": -1})");
    const Outcome check = runTarn(dir, {"check", "one.json", "-j", "1"});
    ASSERT_EQ(check.status, 0) << check.err;
    for (const char* text : {"1 key combination a second", "Timer0    1 value\n", "in 1 work unit ", "on 1 thread",
                             "limits    within: at most 1 day and 10.0 GB (--max-time, --max-size)\n"})
        EXPECT_NE(check.out.find(text), std::string::npos) << text << "\n" << check.out;
    const Outcome search = runTarn(dir, {"search", "one.json", "-j", "1"});
    ASSERT_EQ(search.status, 0) << search.err;
    EXPECT_NE(search.err.find("done: 1 seed, 1 line in "), std::string::npos) << search.err;
}

// ---------------------------------------------------------------------------
// The seed sieve: weighed by check, built by search when asked, the same
// bytes either way; refused as an option value it does not know.

TEST(Sieve, CheckWeighsItSearchBuildsItAndTheBytesAreTheSame) {
    Scratch dir;
    const std::string iv = (kRequests / "iv.json").string();
    const std::string window = (kRequests / "window.json").string();
    const Outcome weighed = runTarn(dir, {"check", iv, "-j", "2", "--sieve", "always"});
    ASSERT_EQ(weighed.status, 0) << weighed.err;
    EXPECT_NE(weighed.out.find("sieve     built first: build about "), std::string::npos) << weighed.out;
    for (const auto& args : {std::vector<std::string>{"check", iv, "-j", "2", "--sieve", "never"},
                             std::vector<std::string>{"check", window, "-j", "2", "--sieve", "always"}}) {
        const Outcome plain = runTarn(dir, args);
        ASSERT_EQ(plain.status, 0) << plain.err;
        // No line of the sieve (the paths shown may hold the word).
        EXPECT_EQ(plain.out.find("\nsieve "), std::string::npos) << args[1] << "\n" << plain.out;
    }

    const Outcome without = runTarn(dir, {"search", iv, "-j", "2", "--sieve", "never", "-o", "plain.txt"});
    ASSERT_EQ(without.status, 0) << without.err;
    const Outcome with = runTarn(dir, {"search", iv, "-j", "2", "--sieve", "ALWAYS", "-o", "sieved.txt"},
                                 {{"TARN_TEST_SIEVE_WORDS", "16384"}});
    ASSERT_EQ(with.status, 0) << with.err;
    EXPECT_NE(with.err.find("building the seed sieve"), std::string::npos) << with.err;
    EXPECT_EQ(readFile(dir / "sieved.txt"), readFile(dir / "plain.txt"));

    const Outcome bad = runTarn(dir, {"search", iv, "--sieve", "sometimes"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--sieve"), std::string::npos) << bad.err;
}

// ---------------------------------------------------------------------------
// The version names the commit and what the dispatcher chose; so does the
// estimate.

TEST(Version, NamesTheCommitTheCpuLevelAndTheKernels) {
    Scratch dir;
    const Outcome best = runTarn(dir, {"--version"});
    ASSERT_EQ(best.status, 0);
    const std::regex shape(R"(tarn \d+\.\d+\.\d+ \(([0-9A-Za-z._+-]+)\) (portable|avx2|avx512)(\+sha)?\n)"
                           R"(kernels: sha1 [a-z0-9]+ \(\d+ lanes?\)(, sha1-rows [a-z0-9]+)?(, [a-z0-9-]+ [a-z0-9+]+){10}\n)");
    EXPECT_TRUE(std::regex_match(best.out, shape)) << best.out;

    const Outcome portable = runTarn(dir, {"--version"}, {{"TARN_CPU", "portable"}});
    EXPECT_NE(portable.out.find(") portable\nkernels: sha1 portable (1 lane), lcg-fill portable, "), std::string::npos)
        << portable.out;
    EXPECT_EQ(portable.out.find("avx"), std::string::npos) << portable.out;

    const Outcome search = runTarn(dir, {"search", (kRequests / "iv.json").string()}, {{"TARN_CPU", "portable"}});
    ASSERT_EQ(search.status, 0) << search.err;
    EXPECT_NE(search.err.find(" threads (portable): "), std::string::npos) << search.err;
}

// ---------------------------------------------------------------------------
// Completion scripts and the man page agree with the options tarn takes.

// Every --long option that `tarn SUB --help` lists, for every subcommand.
// The subcommands `tarn --help` lists, so that a new one cannot be left out
// of the completion and the man page.
std::vector<std::string> helpSubcommands(const Scratch& dir) {
    const std::string help = runTarn(dir, {"--help"}).out;
    std::istringstream in(help.substr(help.find("Subcommands:")));
    std::vector<std::string> names;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && startsWith(line, "  ")) {
        std::istringstream words(line);
        names.emplace_back();
        words >> names.back();
    }
    return names;
}

std::set<std::string> helpOptions(const Scratch& dir) {
    std::set<std::string> options;
    const std::regex option(R"((^|[ ,])(--[a-z][a-z0-9-]*))");
    for (const std::string& sub : helpSubcommands(dir)) {
        const std::string help = runTarn(dir, {sub, "--help"}).out;
        const std::string listed = help.substr(0, help.find("Example:"));
        for (auto it = std::sregex_iterator(listed.begin(), listed.end(), option); it != std::sregex_iterator(); ++it)
            options.insert((*it)[2]);
    }
    options.insert("--version");
    return options;
}

TEST(Completion, BashCompletesSubcommandsOptionsAndValues) {
    Scratch dir;
    const Outcome script = runTarn(dir, {"completion", "bash"});
    ASSERT_EQ(script.status, 0) << script.err;
    writeFile(dir / "tarn.bash", script.out);
    writeFile(dir / "iv.toml", "");
    struct Case {
        std::vector<std::string> words;  // the last is the word being completed
        const char* expected;
    };
    const std::vector<Case> cases = {
        {{"tarn", "s"}, "search show serve"},
        {{"tarn", "search", "--th"}, "--threads"},
        {{"tarn", "search", "x.toml", "--format", ""}, "txt csv"},
        {{"tarn", "search", "i"}, "iv.toml"},
        {{"tarn", "show", "r.txt", "--l"}, "--limit"},
        {{"tarn", "example", "lcg"}, "lcg-iv"},
        {{"tarn", "fields", "inh"}, "inheritance"},
        {{"tarn", "completion", ""}, "bash zsh"},
        {{"tarn", "search", "--threads", ""}, ""},
    };
    for (const auto& c : cases) {
        std::string words;
        for (const auto& w : c.words) words += " '" + w + "'";
        writeFile(dir / "complete.sh", "source tarn.bash\nCOMP_WORDS=(" + words + ")\nCOMP_CWORD=" +
                                           std::to_string(c.words.size() - 1) + "\n_tarn\necho \"${COMPREPLY[*]}\"\n");
        const std::string command = "cd '" + dir.path().string() + "' && bash complete.sh > completed.txt 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(readFile(dir / "completed.txt"), std::string(c.expected) + "\n") << words;
    }
    // Every option of every subcommand is offered somewhere.
    for (const std::string& option : helpOptions(dir))
        EXPECT_NE(script.out.find(option), std::string::npos) << option;
}

TEST(Completion, ZshScriptDefinesEveryOption) {
    Scratch dir;
    const Outcome script = runTarn(dir, {"completion", "zsh"});
    ASSERT_EQ(script.status, 0) << script.err;
    EXPECT_TRUE(startsWith(script.out, "#compdef tarn\n"));
    for (const std::string& option : helpOptions(dir))
        EXPECT_NE(script.out.find(option), std::string::npos) << option;
    EXPECT_NE(script.out.find(":format:(txt csv)"), std::string::npos);
    if (std::system("command -v zsh > /dev/null 2>&1") != 0) GTEST_SKIP() << "no zsh to check the syntax with";
    writeFile(dir / "_tarn", script.out);
    const std::string command = "zsh -n '" + (dir / "_tarn").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(ManPage, DescribesExactlyTheOptionsTarnTakes) {
    Scratch dir;
    const std::string page = readFile(TARN_MAN_PAGE);
    ASSERT_FALSE(page.empty());
    std::set<std::string> described;
    const std::regex option(R"(\\-\\-([a-z][a-z0-9\\-]*))");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), option); it != std::sregex_iterator(); ++it) {
        std::string name = (*it)[1];
        name.erase(std::remove(name.begin(), name.end(), '\\'), name.end());
        described.insert("--" + name);
    }
    EXPECT_EQ(described, helpOptions(dir));
    const std::vector<std::string> subs = helpSubcommands(dir);
    EXPECT_GE(subs.size(), 7u);
    for (const std::string& sub : subs) {
        EXPECT_NE(page.find(".B tarn " + sub), std::string::npos) << sub << " in the synopsis";
        EXPECT_TRUE(std::regex_search(page, std::regex("\\.TP\n\\.B " + sub + "[ \n]"))) << sub << " among the commands";
    }
}

// ---------------------------------------------------------------------------
// Every example request runs and finds lines.

TEST(Examples, EveryExampleRuns) {
    std::size_t seen = 0;
    for (const auto& entry : fs::directory_iterator(TARN_EXAMPLES)) {
        const auto ext = entry.path().extension();
        if (ext != ".toml" && ext != ".json") continue;
        Scratch dir;
        const Outcome o = runTarn(dir, {"search", entry.path().string(), "-q"});
        EXPECT_EQ(o.status, 0) << entry.path() << "\n" << o.err;
        EXPECT_GT(lineCount(readFile(dir / "result.txt")), 1u) << entry.path() << " finds no line";
        ++seen;
    }
    EXPECT_GT(seen, 0u);
}

}  // namespace
}  // namespace tarn_cli_test
