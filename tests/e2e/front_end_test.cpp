// Loads the built shared library with dlopen and drives it as a front end
// does: a worker thread runs the search while another watches the cells and
// stops it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/library_loader.hpp"
#include "common/timecalc_args.hpp"

namespace {

namespace fs = std::filesystem;
using tarn_tools::TarnLibrary;
using tarn_tools::TimecalcArgs;

class FrontEnd : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("tarn-e2e-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(home_);
        fs::remove_all(dir_);
    }

    static std::string resultFile() {
        std::ifstream in("result.txt", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The record lines of result.txt, each checked to end in CR LF.
    static std::vector<std::string> recordLines() {
        const std::string text = resultFile();
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find("\r\n", start);
            EXPECT_NE(end, std::string::npos) << "a line without its CR LF end";
            if (end == std::string::npos) break;
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        if (!lines.empty()) lines.erase(lines.begin());  // the header
        return lines;
    }

    TarnLibrary library_{TARN_LIBRARY_PATH};
    fs::path home_, dir_;
};

TEST_F(FrontEnd, TypicalSearchWritesHeaderAndLines) {
    TimecalcArgs args = TimecalcArgs::typicalSearch();
    args.call(library_.timecalc);

    const std::vector<std::string> lines = recordLines();
    ASSERT_EQ(lines.size(), 18u);  // three Timer0 values, six frames each
    // The worked seed and its first frame.
    EXPECT_EQ(lines[0], "13,1,2,15,4,5,c79,0,23,25,7,5,11,14,\x82\xB1\x82\xA8\x82\xE8,58,6B65C03BDC0AD004");
    EXPECT_TRUE(lines[17].starts_with("13,1,2,15,4,5,c7b,5,"));
    EXPECT_EQ(args.cells.progressOut, 1);
    EXPECT_EQ(args.cells.resultCountOut, 0);  // the only report came before the lines
    EXPECT_EQ(args.cells.dayOut, 2);
}

TEST_F(FrontEnd, AddWritesTheSumAndReplacesTheFile) {
    TimecalcArgs args;
    args.call(library_.timecalc);
    EXPECT_EQ(library_.add(2, 3), 5);
    EXPECT_EQ(resultFile(), "5\r\n");
    EXPECT_EQ(library_.add(2147483647, 1), -2147483647 - 1);
    EXPECT_EQ(resultFile(), "-2147483648\r\n");
}

// A long search with the key walk on, stopped from a watcher thread once a
// few hundred lines have been reported.
TEST_F(FrontEnd, StopFromAWatcherLeavesWholeKeyCombinations) {
    constexpr int kTimer0Count = 4, kFrames = 3;
    TimecalcArgs args;
    args.keySearch = 1;
    args.keyRules = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    args.dateRange = {13, 1, 2, 13, 1, 9};
    args.timeRange = {0, 0, 0, 23, 59, 59};
    args.timer0Min = 0xC79;
    args.timer0Max = 0xC79 + kTimer0Count - 1;
    args.ivFrameMax = kFrames - 1;
    args.ivBounds = {31, 31, 31, 31, 31, 31, 0, 0, 0, 0, 0, 0};

    std::atomic<bool> returned{false};
    std::thread worker([&] {
        args.call(library_.timecalc);
        returned.store(true, std::memory_order_release);
    });

    auto& c = args.cells;
    int32_t seenCount = 0, seenDay = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // only a hang guard
    while (!returned.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline) {
        if (std::atomic_ref<int32_t>(c.progressOut).exchange(0, std::memory_order_acquire) != 0) {
            const int32_t count = std::atomic_ref<int32_t>(c.resultCountOut).load(std::memory_order_relaxed);
            EXPECT_GE(count, seenCount) << "the count never goes back";
            seenCount = count;
            seenDay = std::atomic_ref<int32_t>(c.dayOut).load(std::memory_order_relaxed);
            if (count >= 300) std::atomic_ref<int32_t>(c.continueFlag).store(0, std::memory_order_release);
        }
        std::this_thread::yield();
    }
    worker.join();
    ASSERT_TRUE(returned.load());
    ASSERT_GE(seenCount, 300) << "the search ended before it could be stopped";

    // Every key combination in the file is whole: all its Timer0 values and frames.
    const std::vector<std::string> lines = recordLines();
    const int perCombination = kTimer0Count * kFrames;
    ASSERT_EQ(lines.size() % perCombination, 0u);
    std::map<std::string, int> byCombination;  // date, time and key suffix
    for (const std::string& line : lines) {
        std::vector<std::string> f;
        std::stringstream s(line);
        for (std::string x; std::getline(s, x, ',');) f.push_back(x);
        ASSERT_GE(f.size(), 17u) << line;
        const std::string keys = f.size() > 17 ? f[17] : "";
        ++byCombination[f[0] + "-" + f[1] + "-" + f[2] + " " + f[3] + ":" + f[4] + ":" + f[5] + " " + keys];
    }
    for (const auto& [combination, count] : byCombination) EXPECT_EQ(count, perCombination) << combination;

    // The cells hold the last report: the combination that ran after it is in
    // the file but not yet counted.
    EXPECT_EQ(c.progressOut, 0);  // the watcher took the last report
    EXPECT_EQ(c.resultCountOut, seenCount);
    EXPECT_EQ(c.dayOut, seenDay);
    const auto unreported = static_cast<int32_t>(lines.size()) - seenCount;
    EXPECT_TRUE(unreported == 0 || unreported == perCombination) << unreported;
}

}  // namespace
