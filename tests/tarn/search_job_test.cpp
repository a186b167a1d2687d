// The search job as a server drives it: on a thread of its own, watched
// through its observer and stopped from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/request_json.hpp"
#include "engine/search_job.hpp"
#include "tarn_runner.hpp"

namespace tarn_cli_test {
namespace {

using tarn_cli::JobEnd;
using tarn_cli::SearchJob;
using tarn_cli::SearchJobOptions;
using tarn_cli::SearchJobResult;

// Every key combination for two hours: seconds of work on one thread.
constexpr const char* kLongRequest = R"({"dateRange": [4, 4, 29, 4, 4, 29], "timeRange": [15, 0, 0, 16, 59, 59],
    "timer0Min": 3193, "timer0Max": 3195, "word5High": 96, "messageWord6": 4660, "messageWord7": 1450744508,
    "keySearch": 1, "keyRules": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0], "ivFrameMin": 0, "ivFrameMax": 5,
    "ivBounds": [31, 31, 31, 31, 31, 31, 30, 30, 0, 0, 0, 0], "hiddenPowerType": -1})";

// A helper that returns a value cannot use ASSERT_TRUE, which returns from its function without
// one. A request that fails to parse is therefore recorded as a failure while the test goes on
// with args as they stand.
tarn_tools::TimecalcArgs longRequest() {
    tarn_tools::TimecalcArgs args;
    std::string error;
    EXPECT_TRUE(tarn_tools::readRequestJson(kLongRequest, args, error)) << error;
    return args;
}

// Asks for a stop once `afterUnits` units are in the file, from a thread
// of its own as a server's request handler would.
class StopAfter final : public tarn_cli::SearchJobObserver {
public:
    StopAfter(SearchJob& job, std::size_t afterUnits) : job_(job), afterUnits_(afterUnits) {}
    ~StopAfter() override {
        // Destroying a std::thread that is still joinable ends the program. The join also keeps
        // job_ in use only while the observer lives, so the job must outlive its observer.
        if (stopper_.joinable()) stopper_.join();
    }
    void started(const tarn_cli::JobPlan&) override { started_ = true; }
    void tick(const tarn_cli::PipelineSnapshot& s) override {
        ++ticks_;
        // joinable() doubles as the "already asked" flag: it stays true after the thread's work is
        // over, until the join, so later ticks start no second thread. The test is >= because a
        // snapshot may step over the exact count, say from 2 units to 5 with afterUnits_ at 3.
        if (s.unitsWritten >= afterUnits_ && !stopper_.joinable()) stopper_ = std::thread([this] { job_.requestStop(); });
    }
    bool started_ = false;
    int ticks_ = 0;

private:
    SearchJob& job_;
    std::size_t afterUnits_;
    std::thread stopper_;
};

TEST(SearchJob, StopRequestedFromAnotherThreadLeavesWholeUnitsThatResume) {
    Scratch dir;
    SearchJobOptions options;
    options.outputPath = (dir / "r.txt").string();
    options.threads = 2;

    // The lambda runs on the spot and changes only the path in a copy, so both jobs share every
    // other setting and their bytes can be compared.
    SearchJob reference(longRequest(), [&] {
        SearchJobOptions o = options;
        o.outputPath = (dir / "reference.txt").string();
        return o;
    }());
    tarn_cli::SearchJobObserver quiet;
    ASSERT_EQ(reference.run(quiet).end, JobEnd::Complete);
    const std::string whole = readFile(dir / "reference.txt");

    SearchJob job(longRequest(), options);
    SearchJobResult stopped;
    {
        // The inner scope ends the observer, and with it the stopping thread, before the result is
        // checked and while job still exists.
        StopAfter observer(job, 3);
        std::thread runner([&] { stopped = job.run(observer); });
        // stopped is written on the runner's thread; only after this join may the test read it or
        // the observer's plain fields.
        runner.join();
        EXPECT_TRUE(observer.started_);
        EXPECT_GT(observer.ticks_, 0);
    }
    ASSERT_EQ(stopped.end, JobEnd::Stopped);
    EXPECT_EQ(stopped.stopSignal, 0) << "a request, not a signal";
    EXPECT_TRUE(stopped.outputTouched);
    // Asserted, not expected, since the next check dereferences the optional.
    ASSERT_TRUE(stopped.lastUnit.has_value());
    // The request spans 15:00:00 to 16:59:59, so hour 15 means that the search stopped in the
    // first of its two hours.
    EXPECT_EQ(stopped.lastUnit->hour, 15);
    EXPECT_GT(stopped.percentDone, 0.0);
    EXPECT_LT(stopped.percentDone, 100.0);
    const std::string part = readFile(dir / "r.txt");
    EXPECT_EQ(part.size(), stopped.fileBytes);
    // compare clamps its range to the end of whole, so a part longer than whole is unequal too.
    EXPECT_EQ(whole.compare(0, part.size(), part), 0) << "a prefix of whole units";

    options.resume = true;
    SearchJob resumed(longRequest(), options);
    const SearchJobResult done = resumed.run(quiet);
    ASSERT_EQ(done.end, JobEnd::Complete) << (done.messages.empty() ? "" : done.messages.front());
    EXPECT_EQ(readFile(dir / "r.txt"), whole);
    // seeds counts the whole file and seedsThisRun this run alone: 1,000 before the stop and 5,000
    // after it would give 6,000.
    EXPECT_EQ(done.seeds, stopped.seeds + done.seedsThisRun);
}

TEST(SearchJob, StopRequestedBeforeTheUnitsBeginTouchesNothing) {
    Scratch dir;
    writeFile(dir / "r.txt", "keep me\r\n");
    SearchJobOptions options;
    options.outputPath = (dir / "r.txt").string();
    SearchJob job(longRequest(), options);
    // The request comes before run, which must honour it rather than clear it as it starts.
    job.requestStop();
    tarn_cli::SearchJobObserver quiet;
    const SearchJobResult r = job.run(quiet);
    EXPECT_EQ(r.end, JobEnd::Stopped);
    EXPECT_FALSE(r.outputTouched);
    EXPECT_EQ(readFile(dir / "r.txt"), "keep me\r\n");
    EXPECT_FALSE(fs::exists(dir / "r.txt.journal"));
}

// Records the sieve's build; with `stopInBuild`, asks for a stop at its
// first report.
class SieveWatch final : public tarn_cli::SearchJobObserver {
public:
    SieveWatch(SearchJob& job, bool stopInBuild) : job_(job), stopInBuild_(stopInBuild) {}
    void sieveProgress(double fraction) override {
        // Tested before the push below, so only the first report asks for the stop; after it the
        // list is no longer empty.
        if (stopInBuild_ && reports_.empty()) job_.requestStop();
        reports_.push_back(fraction);
    }
    const std::vector<double>& reports() const { return reports_; }

private:
    SearchJob& job_;
    bool stopInBuild_;
    std::vector<double> reports_;
};

TEST(SearchJob, ASieveBuiltFirstGivesTheSameBytesAndAStopDuringItsBuildResumes) {
    Scratch dir;
    SearchJobOptions options;
    options.outputPath = (dir / "r.txt").string();
    options.threads = 2;
    // No estimate: the sieve is built because it is asked for.
    options.showsEstimate = false;
    options.limits.force = true;
    tarn_cli::SearchJobObserver quiet;

    // Copied from options, so only the path and the sieve choice differ from the sieved run.
    SearchJobOptions plain = options;
    plain.outputPath = (dir / "reference.txt").string();
    plain.sieve = tarn_cli::SieveChoice::Never;
    SearchJob reference(longRequest(), plain);
    ASSERT_EQ(reference.run(quiet).end, JobEnd::Complete);
    const std::string whole = readFile(dir / "reference.txt");

    options.sieve = tarn_cli::SieveChoice::Always;
    // 1 << 14 is 16,384 words; at 64 bits each that makes 1,048,576 bits.
    options.sieveWordsBuilt = std::size_t{1} << 14;  // a million seeds' bits built, the rest let through
    {
        SearchJob job(longRequest(), options);
        SieveWatch watch(job, false);
        const SearchJobResult r = job.run(watch);
        ASSERT_EQ(r.end, JobEnd::Complete);
        // Without this check the byte comparison would also pass for a run that never used the
        // sieve. The plan is tested first, so a missing one fails here instead of being read.
        ASSERT_TRUE(r.plan && r.plan->estimate.sieve.chosen);
        ASSERT_FALSE(watch.reports().empty());
        EXPECT_EQ(watch.reports().back(), 1.0);
        EXPECT_EQ(readFile(dir / "r.txt"), whole);
    }

    // Long enough a build that the first report comes before its end.
    options.sieveWordsBuilt = std::size_t{1} << 22;
    options.overwrite = true;  // over the finished r.txt of the same request
    SearchJob job(longRequest(), options);
    SieveWatch stopper(job, true);
    const SearchJobResult stopped = job.run(stopper);
    ASSERT_EQ(stopped.end, JobEnd::Stopped);
    EXPECT_EQ(stopper.reports().size(), 1u) << "no unit ran after the stop";
    // Unlike a stop requested before run, one during the build finds the output already begun,
    // though no unit is in it.
    EXPECT_TRUE(stopped.outputTouched);
    EXPECT_FALSE(stopped.lastUnit.has_value());
    EXPECT_EQ(stopped.percentDone, 0.0);

    options.resume = true;
    // The resumed run goes without the sieve that the stopped one was building, and must still end
    // with the reference's bytes.
    options.sieve = tarn_cli::SieveChoice::Never;
    SearchJob resumed(longRequest(), options);
    const SearchJobResult done = resumed.run(quiet);
    ASSERT_EQ(done.end, JobEnd::Complete) << (done.messages.empty() ? "" : done.messages.front());
    EXPECT_EQ(readFile(dir / "r.txt"), whole);
}

}  // namespace
}  // namespace tarn_cli_test
