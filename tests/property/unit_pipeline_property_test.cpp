// Property: a random small request cut into work units and run through the
// pool and the ordered writer gives, with one thread and with several, the
// bytes of the whole search run on one thread by runModeSearch.
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core_bridge/raw_arguments.hpp"
#include "engine/output_file.hpp"
#include "engine/unit_pipeline.hpp"
#include "engine/work_units.hpp"
#include "faults/process_support.hpp"
#include "property/random_request.hpp"
#include "search/request_decode.hpp"
#include "search/result_file.hpp"
#include "support/memory_sink.hpp"

namespace tarn::faults {
namespace {

class NoDisplay final : public tarn_engine::PipelineObserver {
public:
    void tick(const tarn_engine::PipelineSnapshot&) override {}
};

// The single-thread search: its header and lines as the result file holds them.
std::string wholeSearchBytes(const SearchRequest& request) {
    std::string bytes = headerText(request) + "\r\n";
    for (const std::string& line : testing::searchLines(request)) bytes += line + "\r\n";
    return bytes;
}

// The same search as units on `threads` threads, written as tarn writes it.
std::string unitBytes(const SearchRequest& request, int threads, uint64_t& linesCounted) {
    const tarn_engine::WorkUnits units(request);
    {
        tarn_engine::OutputFile out("units.txt", tarn_engine::OutputFile::Mode::Replace);
        out.write(headerText(request) + "\r\n");
        out.flush();
        NoDisplay display;
        tarn_engine::PipelineOptions options;
        options.threads = threads;
        const tarn_engine::PipelineResult result =
            tarn_engine::runUnits(units, {0, units.count()}, tarn_engine::Checkpoint{0, out.length(), 0}, out, nullptr,
                               display, options);
        EXPECT_TRUE(result.complete);
        EXPECT_EQ(result.last.nextUnit, units.count());
        EXPECT_EQ(result.last.fileLength, out.length());
        linesCounted = result.last.lines;
    }
    return readFile("units.txt");
}

TEST(UnitPipelineProperty, UnitsOnAnyNumberOfThreadsGiveTheSingleThreadBytes) {
    ScratchDir dir;
    // A fixed seed, so that a failure replays; TARN_PROPERTY_SEED=n tries another.
    const char* fixed = std::getenv("TARN_PROPERTY_SEED");
    const unsigned seed = fixed != nullptr ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : 20261224u;
    SCOPED_TRACE("TARN_PROPERTY_SEED=" + std::to_string(seed));
    std::mt19937 g(seed);
    std::size_t mostUnits = 0;
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const SearchRequest request = decodeRequest(tarn_tools::rawArguments(randomRequest(g)));
        const std::string expected = wholeSearchBytes(request);
        mostUnits = std::max(mostUnits, tarn_engine::WorkUnits(request).count());
        for (const int threads : {1, 3, 8}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            uint64_t lines = 0;
            const std::string actual = unitBytes(request, threads, lines);
            ASSERT_EQ(actual.size(), expected.size());
            ASSERT_EQ(actual, expected);
            EXPECT_EQ(lines, static_cast<uint64_t>(std::count(expected.begin(), expected.end(), '\n') - 1));
        }
    }
    EXPECT_GE(mostUnits, 4u) << "no request was cut into several units";
}

}  // namespace
}  // namespace tarn::faults
