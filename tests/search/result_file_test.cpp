/*
 * Exercises the result file on a real file system: header bytes, line endings, block-wise output,
 * exclusive holding and failed writes. Each test gets its own directory, writes through a
 * ResultFile and then reads the path back independently. Because a ResultFile gathers lines in
 * memory, most content checks wait until it has been destroyed; those made while it is open accept
 * a prefix. Errors show through isOpen() turning false, after which writes do nothing.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "search/line_store.hpp"
#include "search/request.hpp"
#include "search/result_file.hpp"

namespace tarn {
namespace {

namespace fs = std::filesystem;

class ResultFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run in parallel out of each other's
        // directories.
        dir_ = fs::temp_directory_path() / ("tarn-result-file-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        path_ = (dir_ / "result.txt").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Opens the path anew, so it sees only what has reached the file, not lines still held in
    // memory. Binary mode keeps the CR LF pairs as they are.
    std::string contents() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(ResultFileTest, HeadersAsShiftJisBytes) {
    SearchRequest r;
    // The default request has no mode flag and gets header 6. One literal is split before the
    // letter b because a hex escape would otherwise take it as another digit.
    EXPECT_EQ(headerText(r),
              "\x94N,\x8C\x8E,\x93\xFA,\x8E\x9E,\x95\xAA,\x95" "b,Timer0,\x8F\xC1\x94\xEF\x90\x94,H,A,B,C,D,S,"
              "\x82\xDF\x82\xB4\x83p,\x88\xD0\x97\xCD,\x8F\x89\x8A\xFAseed");
    r.keySearch = true;
    EXPECT_TRUE(headerText(r).ends_with("seed,\x83L\x81[\x93\xFC\x97\xCD"));  // ,キー入力
    r.keySearch = false;
    r.shuffleMode = true;
    EXPECT_TRUE(headerText(r).ends_with(
              "\x90\xAB\x8Ai\x92l\x97\x90\x90\x94\x8F\xC1\x94\xEF\x89\xBA\x8C\xC0,\x8F\xE3\x8C\xC0,\x8F\x89\x8A\xFAseed"));
    // Column counts of the six headers.
    const int columns[] = {9, 18, 10, 21, 20, 17};
    // The last element keeps its defaults, which select header 6 with 17 columns.
    SearchRequest each[6];
    each[0].windowMode = true;
    each[1].lcgIvMode = true;
    each[2].shuffleMode = true;
    each[3].inheritanceMode = true;
    each[4].ivPidMode = true;
    for (int i = 0; i < 6; ++i) {
        const std::string h = headerText(each[i]);
        EXPECT_EQ(std::count(h.begin(), h.end(), ',') + 1, columns[i]) << "header " << i + 1;
        EXPECT_EQ(h.find("\x81\x40"), std::string::npos);  // no ideographic space
    }
}

TEST_F(ResultFileTest, LinesEndInCrLfAndTheFileStartsAfresh) {
    {
        // The inner scope matters: this object must be destroyed before the same path is opened
        // again, since a held file cannot be opened twice.
        ResultFile f(path_.c_str());
        ASSERT_TRUE(f.isOpen());
        f.writeLine("old content that must vanish");
    }
    {
        ResultFile f(path_.c_str());
        LineStore store;
        store.push("a,b");
        store.push("c");
        store.push("never written");
        f.writeLine("header");
        // The count, not the store's size, decides how much is written, so the third line stays
        // out and a count of 0 adds nothing.
        f.writeLines(store, 2);
        f.writeLines(store, 0);
    }
    EXPECT_EQ(contents(), "header\r\na,b\r\nc\r\n");
}

TEST_F(ResultFileTest, LinesGoOutInWholeBlocksAndAllOfThemByClose) {
    // Lines of several lengths, in flushes of several sizes, well past a block.
    std::string expected;
    LineStore store;
    // Lengths run between 1 and 900 in uneven steps: i = 24 gives 889 and i = 25 gives 26. Line
    // ends therefore fall at varying places relative to the block boundaries.
    for (int i = 0; i < 400; ++i) store.push(std::string(static_cast<std::size_t>(1 + (i * 37) % 900), static_cast<char>('a' + i % 26)));
    {
        ResultFile f(path_.c_str());
        ASSERT_TRUE(f.isOpen());
        f.writeLine("header");
        expected += "header\r\n";
        for (const std::size_t count : {std::size_t{1}, std::size_t{0}, std::size_t{400}, std::size_t{77}, std::size_t{400}}) {
            f.writeLines(store, count);
            for (std::size_t i = 0; i < count; ++i) expected += std::string(store.line(i)) + "\r\n";
            // What the file holds while open: whole lines, a prefix of all.
            const std::string now = contents();
            // A block may go out only at a line end, so a reader never finds half a line, even
            // during a search.
            EXPECT_TRUE(now.empty() || now.ends_with("\r\n"));
            EXPECT_EQ(expected.compare(0, now.size(), now), 0);
            // At most one block may be waiting in memory after a flush of lines.
            EXPECT_LE(expected.size() - now.size(), ResultFile::kBlockBytes);
        }
        // Guards the test itself: with less text, few blocks would have been written before the
        // close.
        EXPECT_GT(expected.size(), 4 * ResultFile::kBlockBytes);
    }
    EXPECT_EQ(contents(), expected);
}

TEST_F(ResultFileTest, HeldFileIsNeitherOpenedNorTruncated) {
    { std::ofstream(path_, std::ios::binary) << "kept"; }
    ResultFile first(path_.c_str());
    ASSERT_TRUE(first.isOpen());
    first.writeLine("first");
    // Both objects live in one process, so the hold must also work within a process, as flock's
    // does and fcntl record locks do not.
    ResultFile second(path_.c_str());
    EXPECT_FALSE(second.isOpen());
    second.writeLine("second");  // writes nowhere
    second.writeLines(LineStore(), 0);
}

// SetUp creates dir_ but not missing-dir, so the opening fails; this is reported by isOpen(), not
// by an exception.
TEST_F(ResultFileTest, UnwritableDirectoryGivesAClosedFile) {
    ResultFile f((dir_ / "missing-dir" / "result.txt").string().c_str());
    EXPECT_FALSE(f.isOpen());
}

// A write that fails midway (here at a file-size limit, as at a full disk)
// leaves whole lines, a prefix of what was written, and nothing after it:
// for lines gathered in blocks and for a line longer than a block.
TEST_F(ResultFileTest, FailedWriteLeavesWholeLinesAndNothingAfter) {
    struct Case {
        std::size_t lineBytes;
        rlim_t limit;
    };
    // The limit is one and a half blocks. With 100-byte lines the first block fits and a later one
    // crosses it; with lines longer than a block, the first line fits and the second crosses it.
    for (const Case c : {Case{100, 3 * ResultFile::kBlockBytes / 2}, Case{ResultFile::kBlockBytes + 10, 3 * ResultFile::kBlockBytes / 2}}) {
        SCOPED_TRACE(c.lineBytes);
        LineStore store;
        // Stops once there are four blocks of text, well past the limit, or at 3000 lines.
        for (int i = 0; i < 3000 && store.size() * c.lineBytes < 4 * ResultFile::kBlockBytes; ++i)
            store.push(std::string(c.lineBytes, static_cast<char>('a' + i % 26)));
        std::string all;
        for (std::size_t i = 0; i < store.size(); ++i) all += std::string(store.line(i)) + "\r\n";
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the size limit raises SIGXFSZ, which by default ends the process. Ignored,
        // it lets the write fail with an error that the code can handle.
        const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        {
            ResultFile f(path_.c_str());
            ASSERT_TRUE(f.isOpen());
            rlimit capped = saved;
            // Only the soft limit is lowered, so the saved one can be put back without privileges.
            capped.rlim_cur = c.limit;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &capped), 0);
            f.writeLines(store, store.size());
            // Pushes out lines still in memory, so that the failure has surely happened before
            // isOpen() is asked.
            f.flush();
            EXPECT_FALSE(f.isOpen());
            f.writeLine("after");  // a shorter line would fit, but must not follow a gap
        }
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, previousHandler);
        const std::string now = contents();
        EXPECT_GT(now.size(), 0u);
        EXPECT_TRUE(now.ends_with("\r\n"));
        // All lines are equally long, so a whole multiple of the length plus CR LF means no
        // partial line: 102 bytes each in the first case.
        EXPECT_EQ(now.size() % (c.lineBytes + 2), 0u);
        EXPECT_EQ(all.compare(0, now.size(), now), 0);
    }
}

}  // namespace
}  // namespace tarn
