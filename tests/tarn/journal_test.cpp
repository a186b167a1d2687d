// The journal's reader trusts records as far as they parse whole: the last
// one cut short or run together with another is left out (and named), one
// before the last that does not parse makes the file no journal, and one
// that stops before its first checkpoint vouches for nothing.
#include <gtest/gtest.h>

#include "engine/journal.hpp"
#include "tarn_runner.hpp"

namespace tarn_cli_test {
namespace {

using tarn_cli::JournalFile;

const std::string kHead = "tarn journal 2\nrequest 3f2a\nshard 1/1\nunits 0 9\n";
const std::string kStart = "done 0 75 0 00000000000000aa\n";
const std::string kNext = "done 4 900 30 00000000000000bb\n";

TEST(JournalReader, TrustsWholeRecordsAndNamesTheCutOne) {
    struct Case {
        const char* name;
        std::string text;
        JournalFile::Kind kind;
        std::size_t checkpoints;  // Whole: how many it trusts
        std::size_t cutBytes;     // the bytes left out at the end
    };
    const std::string runTogether = "done 5 1000 33done 6 1100 35 00000000000000cc\n";  // a record appended to a cut one
    const std::vector<Case> cases = {
        {"whole", kHead + kStart + kNext, JournalFile::Kind::Whole, 2, 0},
        {"last record without its line end", kHead + kStart + kNext.substr(0, 20), JournalFile::Kind::Whole, 1, 20},
        {"last record run together with another", kHead + kStart + kNext + runTogether, JournalFile::Kind::Whole, 2,
         runTogether.size()},
        {"a checksum cut short", kHead + kStart + "done 4 900 30 00000000000000b\n", JournalFile::Kind::Whole, 1, 30},
        {"a count that is no number", kHead + kStart + "done 4 9x0 30 00000000000000bb\n", JournalFile::Kind::Whole, 1,
         31},
        {"empty", "", JournalFile::Kind::Vouchless, 0, 0},
        {"magic words cut short", "tarn jou", JournalFile::Kind::Vouchless, 0, 8},
        {"no first checkpoint", kHead, JournalFile::Kind::Vouchless, 0, 0},
        {"first checkpoint cut short", kHead + kStart.substr(0, 9), JournalFile::Kind::Vouchless, 0, 9},
    };
    Scratch dir;
    const std::string path = (dir / "r.txt.journal").string();
    for (const auto& c : cases) {
        writeFile(path, c.text);
        const JournalFile f = tarn_cli::loadJournal(path);
        EXPECT_EQ(f.kind, c.kind) << c.name;
        EXPECT_EQ(f.size, c.text.size()) << c.name;
        EXPECT_EQ(f.size - f.trusted, c.cutBytes) << c.name;
        if (c.kind != JournalFile::Kind::Whole) continue;
        ASSERT_EQ(f.state->checkpoints.size(), c.checkpoints) << c.name;
        EXPECT_EQ(f.state->recordEnds.back(), f.trusted) << c.name << ": the last trusted record ends where trust ends";
        EXPECT_EQ(f.state->last().nextUnit, c.checkpoints == 2 ? 4u : 0u) << c.name;
    }

    // Not a journal at all: refused, never started again over.
    for (const std::string& text : {std::string("my notes\n"), kHead + "done 0 75\n" + kNext, kHead + "shard 1\n" + kStart}) {
        writeFile(path, text);
        EXPECT_THROW(tarn_cli::loadJournal(path), std::runtime_error) << text;
    }
    EXPECT_EQ(tarn_cli::loadJournal((dir / "none.journal").string()).kind, JournalFile::Kind::Missing);
}

}  // namespace
}  // namespace tarn_cli_test
