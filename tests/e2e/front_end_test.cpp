// Loads the built shared library with dlopen and runs a search as a front
// end does. The stop from a watcher thread is tests/faults/stop_test.cpp;
// Add is checked by the conformance run, on every platform it runs on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

}  // namespace
