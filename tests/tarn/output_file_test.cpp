// The result file's running checksum stays that of the bytes in the file
// when the file is cut back: to the length last marked (the pipeline's
// committed unit) and to any earlier one (a failed write's checkpoint).
#include <gtest/gtest.h>

#include "engine/output_file.hpp"
#include "engine/running_checksum.hpp"
#include "tarn_runner.hpp"

namespace tarn_cli_test {
namespace {

using tarn_engine::checksumOf;
using tarn_engine::OutputFile;

TEST(OutputFileChecksum, FollowsTheBytesThroughWritesMarksAndCutsBack) {
    struct Case {
        const char* name;
        uint64_t cutTo;  // after "header\r\n" (8), "line 1\r\n" (16) and "partial" written, 16 marked
    };
    for (const Case c : {Case{"to the mark", 16}, Case{"before the mark", 8}, Case{"to nothing", 0}}) {
        Scratch dir;
        const fs::path path = dir / "r.txt";
        {
            OutputFile out(path.string(), OutputFile::Mode::Replace);
            out.write("header\r\n");
            EXPECT_EQ(out.mark(), checksumOf("header\r\n"));
            out.write("line 1\r\n");
            out.mark();
            out.write("partial");
            EXPECT_EQ(out.checksum(), checksumOf("header\r\nline 1\r\npartial")) << c.name;
            out.truncate(c.cutTo);
            EXPECT_EQ(out.checksum(), checksumOf(readFile(path))) << c.name;
            out.write("next\r\n");
            out.flush();
            EXPECT_EQ(out.checksum(), checksumOf(readFile(path))) << c.name;
        }
        EXPECT_EQ(readFile(path), std::string("header\r\nline 1\r\n").substr(0, c.cutTo) + "next\r\n") << c.name;
    }
}

// Queued pieces and buffered bytes reach the file in the order given, the
// queue in more than one writev, and the checksum covers every byte.
TEST(OutputFileChecksum, QueuedPiecesKeepTheirOrderAmongBufferedBytesAndAreChecksummed) {
    Scratch dir;
    const fs::path path = dir / "r.txt";
    std::string expected = "header\r\n";
    std::vector<std::string> texts;
    for (int i = 0; i < 2500; ++i) texts.push_back(i % 7 == 0 ? std::string() : std::to_string(i) + ",");
    {
        OutputFile out(path.string(), OutputFile::Mode::Replace);
        out.write("header\r\n");  // still in the buffer: must come first
        for (const auto& t : texts) {
            out.queue(t);
            expected += t;
        }
        out.write("tail");  // after the queue
        expected += "tail";
        EXPECT_EQ(out.length(), expected.size());
        EXPECT_EQ(out.checksum(), checksumOf(expected));
        out.flush();
    }
    EXPECT_EQ(readFile(path), expected);
}

TEST(OutputFileChecksum, ClaimLeavesAnOldFileUntilEmptiedAndSaysWhetherItCreatedIt) {
    Scratch dir;
    writeFile(dir / "old.txt", "old result\r\n");
    {
        OutputFile out((dir / "old.txt").string(), OutputFile::Mode::Claim);
        EXPECT_FALSE(out.created());
        EXPECT_EQ(readFile(dir / "old.txt"), "old result\r\n");
        out.truncate(0);
        out.write("new\r\n");
        EXPECT_EQ(out.checksum(), checksumOf("new\r\n"));
    }
    EXPECT_EQ(readFile(dir / "old.txt"), "new\r\n");
    OutputFile fresh((dir / "new.txt").string(), OutputFile::Mode::Claim);
    EXPECT_TRUE(fresh.created());
}

}  // namespace
}  // namespace tarn_cli_test
