// The pool and ordered writer over line blocks, and the estimate's sample
// through them, called directly.
#include <gtest/gtest.h>

#include "common/request_json.hpp"
#include "core_bridge/raw_arguments.hpp"
#include "engine/estimate.hpp"
#include "engine/output_file.hpp"
#include "engine/sieve_build.hpp"
#include "engine/unit_pipeline.hpp"
#include "search/request_decode.hpp"
#include "search/result_file.hpp"
#include "support/single_run.hpp"
#include "tarn_runner.hpp"

namespace tarn_engine {
namespace {

namespace fs = std::filesystem;
using tarn_cli_test::readFile;
using tarn_cli_test::Scratch;

tarn::SearchRequest testRequest(const char* name) {
    tarn_tools::TimecalcArgs args;
    std::string error;
    const std::string text = readFile(fs::path(TARN_TEST_REQUESTS) / name);
    EXPECT_TRUE(tarn_tools::readRequestJson(text, args, error)) << name << ": " << error;
    return tarn::decodeRequest(tarn_tools::rawArguments(args));
}

struct NoProgress final : PipelineObserver {
    void tick(const PipelineSnapshot&) override {}
};

// The whole search through the pipeline into `path`, header first.
PipelineResult runInto(const fs::path& path, const WorkUnits& units, const PipelineOptions& options) {
    OutputFile out(path.string(), OutputFile::Mode::Replace);
    out.write(tarn::headerText(units.whole()) + "\r\n");
    NoProgress quiet;
    const PipelineResult result =
        runUnits(units, UnitRange{0, units.count()}, Checkpoint{0, out.length(), 0}, out, nullptr, quiet, options);
    out.flush();
    return result;
}

// Units of more than one block each (window-heavy), on many threads, with
// memory budgets from none (beyond each worker's own block: units other
// than the one being written wait for their turn at a full block) to plenty.
TEST(Pipeline, UnitsOfManyBlocksGiveTheSingleRunsBytesUnderEveryMemoryBudget) {
    const tarn::SearchRequest request = testRequest("window-heavy.json");
    const std::string reference = tarn::testing::singleRunBytes(request);
    const WorkUnits units(request);
    ASSERT_GT(reference.size() / units.count(), std::size_t{1} << 20) << "each unit should fill more than a block";
    for (const std::size_t budget : {std::size_t{1}, std::size_t{3} << 20, std::size_t{256} << 20})
        for (const int threads : {1, 3, 8}) {
            Scratch dir;
            PipelineOptions options;
            options.threads = threads;
            options.memoryBudget = budget;
            const PipelineResult result = runInto(dir / "r.txt", units, options);
            const std::string bytes = readFile(dir / "r.txt");
            EXPECT_TRUE(result.complete);
            EXPECT_EQ(bytes.size(), reference.size()) << threads << " threads, budget " << budget;
            EXPECT_TRUE(bytes == reference) << threads << " threads, budget " << budget;
            EXPECT_EQ(result.last.fileLength, reference.size());
            EXPECT_EQ(result.last.lines, static_cast<uint64_t>(std::count(reference.begin(), reference.end(), '\n')) - 1);
        }
}

TEST(Pipeline, NoUnitStartsAfterTheDeadlineAndTheFileEndsAtAWholeUnit) {
    const tarn::SearchRequest request = testRequest("window-heavy.json");
    const std::string reference = tarn::testing::singleRunBytes(request);
    const WorkUnits units(request);
    Scratch dir;
    PipelineOptions options;
    options.threads = 1;
    options.startNoUnitAfter = std::chrono::steady_clock::now();  // already passed: the first unit only
    const PipelineResult result = runInto(dir / "r.txt", units, options);
    const std::string bytes = readFile(dir / "r.txt");
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.last.nextUnit, 1u);
    EXPECT_EQ(result.last.fileLength, bytes.size());
    EXPECT_TRUE(bytes.size() < reference.size() && reference.compare(0, bytes.size(), bytes) == 0)
        << "a prefix of the whole search";
}

// The sample runs through the same pipeline: when it covers the whole
// search its lines and bytes are exactly those of the file.
TEST(Estimate, ASampleOfTheWholeSearchCountsItsLinesAndBytesExactly) {
    const tarn::SearchRequest request = testRequest("window-heavy.json");
    const std::string reference = tarn::testing::singleRunBytes(request);
    const WorkUnits units(request);
    const Estimate whole = estimateSearch(units, UnitRange{0, units.count()}, 4, std::chrono::seconds(60));
    EXPECT_TRUE(whole.exact);
    EXPECT_EQ(whole.sampleSeeds, static_cast<uint64_t>(units.count()) * static_cast<uint64_t>(units.seedsPerUnit()));
    EXPECT_EQ(whole.lines, static_cast<double>(std::count(reference.begin(), reference.end(), '\n') - 1));
    EXPECT_EQ(whole.outputBytes, static_cast<double>(reference.size()));

    // A budget that has passed: one piece per thread at most, extrapolated.
    const Estimate quick = estimateSearch(units, UnitRange{0, units.count()}, 1, std::chrono::milliseconds(0));
    EXPECT_FALSE(quick.exact);
    EXPECT_EQ(quick.sampleSeeds, static_cast<uint64_t>(units.seedsPerUnit()));
    EXPECT_NEAR(quick.outputBytes / static_cast<double>(reference.size()), 1.0, 0.1);
    EXPECT_GT(quick.seconds, 0.0);
}

// The build's timed slice gives every thread the same whole pieces of the
// build, so no thread idles while another ends it (idle threads counted in
// the slice's time once made the build's estimate up to three times too
// long); only a sieve too small for two pieces a thread has fewer.
TEST(Estimate, TheSieveSliceGivesEveryThreadTheSameWholePieces) {
    for (const int threads : {1, 2, 15, 64, 4096, 2000000}) {
        SCOPED_TRACE(threads);
        const std::size_t piece = sieveBuildPieceWords(threads), words = sieveSliceWords(threads);
        EXPECT_EQ(piece % 32, 0u);
        ASSERT_GT(words, 0u);
        EXPECT_LE(words, tarn::SeedSieve::kWords);
        EXPECT_EQ(words % piece, 0u);
        const std::size_t pieces = words / piece;
        if (pieces >= 2 * static_cast<std::size_t>(threads)) EXPECT_EQ(pieces, 2u * static_cast<std::size_t>(threads));
        else EXPECT_GT(words + 2 * piece, tarn::SeedSieve::kWords);
    }
}

}  // namespace
}  // namespace tarn_engine
