// Every example request: its embedded text is the file in examples/, it
// passes the checks, and a run through the in-process core finds lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "core_bridge/raw_arguments.hpp"
#include "request/request_file.hpp"
#include "request/request_toml.hpp"
#include "search/caller_cells.hpp"
#include "modes/mode_search.hpp"
#include "search/line_sink.hpp"
#include "search/request_decode.hpp"

namespace tarn_request {
namespace {

// Checks the example requests on three counts: that the embedded text equals the .toml file on
// disk, that it reads into arguments, and that a real search over it produces lines. The tests
// share no state; each walks exampleRequests() afresh, and an entry's mode doubles as the stem of
// its file name, which is how examplePath finds the file. The search goes from readRequestToml
// through rawArguments and decodeRequest to runModeSearch, with this sink at its end adding up the
// line counts and ignoring the lines. An example passes there when the sum is above zero.
class CountingSink final : public tarn::LineSink {
public:
    std::size_t lines = 0;
    bool isOpen() const override { return true; }
    void writeLines(const tarn::LineStore&, std::size_t count) override { lines += count; }
};

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string examplePath(std::string_view name) {
    // TARN_SOURCE_DIR has to be a string literal, since it is joined to "/examples/" by literal
    // concatenation.
    return std::string(TARN_SOURCE_DIR "/examples/") + std::string(name) + ".toml";
}

TEST(ExampleRequests, OnePerModeThenTheExtraShapes) {
    const auto examples = exampleRequests();
    // ASSERT, because the loop below indexes examples by position in kRequestModes and would read
    // past the end of a shorter list.
    ASSERT_GE(examples.size(), kRequestModes.size());
    for (std::size_t i = 0; i < kRequestModes.size(); ++i) EXPECT_EQ(examples[i].mode, kRequestModes[i]);
    std::vector<std::string_view> names;
    for (const auto& e : examples) names.push_back(e.mode);
    EXPECT_NE(std::find(names.begin(), names.end(), "window-long"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "typical"), names.end());
    // Every request in examples/ is embedded.
    for (const auto& entry : std::filesystem::directory_iterator(TARN_SOURCE_DIR "/examples")) {
        if (entry.path().extension() != ".toml") continue;
        EXPECT_NE(std::find(names.begin(), names.end(), entry.path().stem().string()), names.end()) << entry.path();
    }
}

TEST(ExampleRequests, EmbeddedTextIsTheFileAndSelectsItsMode) {
    for (const auto& e : exampleRequests()) {
        SCOPED_TRACE(std::string(e.mode));
        EXPECT_EQ(e.toml, fileText(examplePath(e.mode)));
        tarn_tools::TimecalcArgs args;
        std::string error;
        ASSERT_TRUE(loadRequestFile(examplePath(e.mode), args, error)) << error;
        const std::string_view mode = requestModeName(args);
        // Entries after the modes may carry a name that is no mode, so the mode is compared only
        // where the name is in kRequestModes.
        if (std::find(kRequestModes.begin(), kRequestModes.end(), e.mode) != kRequestModes.end()) {
            EXPECT_EQ(mode, e.mode);
        }
    }
}

TEST(ExampleRequests, EachFindsLinesInProcess) {
    for (const auto& e : exampleRequests()) {
        SCOPED_TRACE(std::string(e.mode));
        tarn_tools::TimecalcArgs args;
        std::string error;
        ASSERT_TRUE(readRequestToml(e.toml, args, error)) << error;
        const tarn::SearchRequest request = tarn::decodeRequest(tarn_tools::rawArguments(args));
        // Declared before cells and alive to the end of the iteration, so the addresses handed
        // over stay valid while the search runs.
        tarn_tools::TimecalcArgs::Cells c;
        const tarn::CallerCells cells(&c.progressOut, &c.resultCountOut, &c.continueFlag, &c.yearOut, &c.monthOut,
                                      &c.dayOut);
        CountingSink sink;
        const auto start = std::chrono::steady_clock::now();
        tarn::runModeSearch(request, cells, sink);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GT(sink.lines, 0u);
        std::printf("%-12s %6zu lines  %.2f s\n", std::string(e.mode).c_str(), sink.lines, seconds);
    }
}

// The fields an example shows as comments ("# name = value", "# [section]")
// are real: with the "# " taken away the request still reads.
TEST(ExampleRequests, CommentedFieldsReadWhenUncommented) {
    // The anchor and the exact "# " tell fields from prose: "# hours = 15" and "# [time]" match,
    // "# a note" and an indented comment do not.
    const std::regex commentedField(R"(^# (\[[a-z0-9-]+\]|[A-Za-z0-9_]+ = ))");
    for (const auto& e : exampleRequests()) {
        SCOPED_TRACE(std::string(e.mode));
        std::istringstream lines{std::string(e.toml)};
        std::string uncommented, line;
        std::size_t shown = 0;
        while (std::getline(lines, line)) {
            if (std::regex_search(line, commentedField)) {
                // Takes off just the two characters "# " that the pattern requires at the start of
                // the line.
                line.erase(0, 2);
                ++shown;
            }
            uncommented += line + "\n";
        }
        if (std::find(kRequestModes.begin(), kRequestModes.end(), e.mode) != kRequestModes.end()) {
            EXPECT_GE(shown, 5u) << "keys, min_hits, prefix and afternoon_flag";
        }
        tarn_tools::TimecalcArgs args;
        std::string error;
        // The uncommented fields are read together, so they must also agree with one another and
        // not only be valid singly.
        EXPECT_TRUE(readRequestToml(uncommented, args, error)) << error << "\n" << uncommented;
    }
}

}  // namespace
}  // namespace tarn_request
