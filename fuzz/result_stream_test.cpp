// The harness's piecewise reading of result files: line ends and the last
// two bytes across the 64 KiB pieces, and the first differing byte.
#include "fuzz/result_stream.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tarn_fuzz {
namespace {

// Has to equal the piece size in result_stream.cpp; otherwise the cases below no longer straddle a
// piece end.
constexpr std::size_t kPiece = 64 << 10;

// Gives each test its own files; the process id in the directory name keeps test processes running
// side by side apart.
class ResultStream : public ::testing::Test {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tarn-result-stream-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(ResultStream, CountsLineEndsAndSeesTheLastTwoBytesAcrossPieces) {
    struct Case {
        const char* what;
        std::string bytes;
        int64_t lines;
        bool whole;
    };
    // With 65535 x's the CR is the last byte of the first piece and the LF the first of the
    // second. With 65534 x's, two more bytes fill the piece exactly, which leaves a single byte
    // for the second.
    const Case cases[] = {
        {"empty", "", 0, false},
        {"one line", "a\r\n", 1, true},
        {"a bare LF is no line end", "a\nb\r\n", 1, true},
        {"ends in CR", "a\r\nb\r", 1, false},
        {"CR LF across two pieces", std::string(kPiece - 1, 'x') + "\r\n", 1, true},
        {"the last piece is the LF alone", std::string(kPiece - 2, 'x') + "\r\r\n", 1, true},
        {"the last piece is one other byte", std::string(kPiece - 2, 'x') + "\r\nz", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ResultSummary s = summarizeResult(write("f", c.bytes));
        EXPECT_TRUE(s.exists);
        EXPECT_EQ(s.bytes, c.bytes.size());
        EXPECT_EQ(s.lines, c.lines);
        EXPECT_EQ(s.endsWithLineEnd, c.whole);
    }
    EXPECT_FALSE(summarizeResult((dir / "missing").string()).exists);
}

TEST_F(ResultStream, FindsTheFirstDifferingByte) {
    // 196613 bytes: three full pieces and a last one of 5.
    const std::string base(3 * kPiece + 5, 'a');
    std::string changed = base;
    changed[kPiece + 7] = 'b';
    const std::string a = write("a", base);
    EXPECT_EQ(firstDifference(a, write("same", base)), std::nullopt);
    EXPECT_EQ(firstDifference(a, write("changed", changed)), kPiece + 7);
    // 131073 bytes, so the third read gets 1 byte against a full piece, and the difference is
    // 131072 + 1 in either argument order.
    const std::string shorter = write("shorter", base.substr(0, 2 * kPiece + 1));
    EXPECT_EQ(firstDifference(a, shorter), 2 * kPiece + 1);
    EXPECT_EQ(firstDifference(shorter, a), 2 * kPiece + 1);
    EXPECT_EQ(firstDifference(a, shorter, true), std::nullopt);  // a prefix
    // The shorter file ends exactly on a piece end; its changed byte lies before that, so prefix
    // mode still reports it.
    EXPECT_EQ(firstDifference(write("changed-short", changed.substr(0, 2 * kPiece)), a, true), kPiece + 7);
}

}  // namespace
}  // namespace tarn_fuzz
