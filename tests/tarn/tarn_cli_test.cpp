// End-to-end tests of the tarn program: the binary run as a user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include "core_bridge/raw_arguments.hpp"
#include "common/request_json.hpp"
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
        const Outcome o = runTarn(dir, {"search", request, "--threads", threads, "--output", "t.txt"});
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
        {"output onto the request", {"search", "req.json", "-o", "req.json"}, 2, "is the request file itself",
         [&](const Scratch& d) { fs::copy_file(iv, d / "req.json"); }},
    };
    for (const auto& c : cases) {
        Scratch dir;
        writeFile(dir / "result.txt", "keep me\r\n");
        if (c.setup) c.setup(dir);
        const Outcome o = runTarn(dir, c.args, c.env);
        EXPECT_EQ(o.status, c.status) << c.name << "\n" << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.name << ": " << o.err;
        EXPECT_EQ(readFile(dir / "result.txt"), "keep me\r\n") << c.name;
    }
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
}

TEST(Help, EverySubcommandShowsItsOptionsAndAnExampleAndReadsNoFile) {
    Scratch dir;
    for (const char* sub : {"search", "check", "example", "show", "merge"}) {
        const Outcome o = runTarn(dir, {sub, "--help"});
        EXPECT_EQ(o.status, 0) << sub;
        EXPECT_NE(o.out.find("Usage: tarn " + std::string(sub)), std::string::npos) << o.out;
        EXPECT_NE(o.out.find("Example: tarn " + std::string(sub)), std::string::npos) << o.out;
    }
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

    const Outcome unknown = runTarn(dir, {"example", "ivv"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("iv, iv-pid, window"), std::string::npos) << unknown.err;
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
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"merge", "merged.txt"};
        args.insert(args.end(), c.shards.begin(), c.shards.end());
        const Outcome o = runTarn(dir, args);
        EXPECT_EQ(o.status, 2) << c.message;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_FALSE(fs::exists(dir / "merged.txt")) << c.message;
    }
}

// ---------------------------------------------------------------------------
// Signals in the middle of a search: whole lines in walk order, a summary
// that says where it stopped, and a resume that completes the same file.

TEST(Signals, StopLeavesAPrefixOfWholeLinesThatResumesToTheSameFile) {
    Scratch dir;
    // Every key combination for two hours: a second or two on one thread.
    writeFile(dir / "long.json", R"({"dateRange": [4, 4, 29, 4, 4, 29], "timeRange": [15, 0, 0, 16, 59, 59],
        "timer0Min": 3193, "timer0Max": 3195, "word5High": 96, "messageWord6": 4660, "messageWord7": 1450744508,
        "keySearch": 1, "keyRules": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0], "ivFrameMin": 0, "ivFrameMax": 5,
        "ivBounds": [31, 31, 31, 31, 31, 31, 30, 30, 0, 0, 0, 0], "hiddenPowerType": -1})");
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
            EXPECT_NE(o.err.find(std::string("stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                 " after 2004-04-29 15:"),
                      std::string::npos)
                << o.err;
        }
        EXPECT_TRUE(startsWith(part, reference.substr(0, reference.find('\n') + 1))) << "the header comes first";
        const Outcome resumed = runTarn(dir, {"search", "long.json", "-o", "r.txt", "-q", "--resume"});
        ASSERT_EQ(resumed.status, 0) << resumed.err;
        EXPECT_TRUE(sameBytes(readFile(dir / "r.txt"), reference)) << "resumed after signal " << signal;
    }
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
    EXPECT_EQ(readFile(dir / "result.csv"), csv.out);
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
