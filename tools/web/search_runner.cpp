#include "web/search_runner.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "common/utf8_path.hpp"
#include "engine/human_units.hpp"
#include "engine/search_job.hpp"
#include "request/request_file.hpp"

namespace tarn_web {
namespace {

using Clock = std::chrono::steady_clock;
// Shortest time between two reports; sieveProgress() and tick() share it through lastReport_.
constexpr std::chrono::milliseconds kProgressEvery{200};

// Turns the engine's ticks into progress a few times a second, and passes
// a stop from the queue to the job.
class RunObserver : public tarn_engine::SearchJobObserver {
public:
    RunObserver(tarn_engine::SearchJob& job, const std::atomic<bool>& stop,
                const std::function<void(const RunProgress&)>& progress, std::string resultPath)
        : job_(job), stop_(stop), progress_(progress), resultPath_(std::move(resultPath)) {}

    void started(const tarn_engine::JobPlan& plan) override {
        total_ = plan.range.size();
        before_ = plan.start.nextUnit - plan.range.first;
        seedsPerUnit_ = static_cast<double>(plan.units->seedsPerUnit());
        began_ = Clock::now();
    }

    // The build comes before the first tick: stops are passed on here too,
    // and the day cell of the jobs table says what the job is doing.
    void sieveProgress(double fraction) override {
        if (stop_.load()) job_.requestStop();
        if (fraction >= 1.0) {
            began_ = Clock::now();  // the rate counts from the units' start
            return;
        }
        const auto now = Clock::now();
        if (now - lastReport_ < kProgressEvery) return;
        lastReport_ = now;
        RunProgress p;
        p.day = "building the seed sieve (" + std::to_string(static_cast<int>(fraction * 100)) + "%)";
        progress_(p);
    }

    void tick(const tarn_engine::PipelineSnapshot& s) override {
        if (stop_.load()) job_.requestStop();
        const auto now = Clock::now();
        if (now - lastReport_ < kProgressEvery) return;
        lastReport_ = now;
        RunProgress p;
        p.fraction = total_ == 0 ? 1.0 : static_cast<double>(s.unitsFinished) / static_cast<double>(total_);
        p.lines = s.linesWritten + s.linesInFlight;
        std::error_code ec;
        p.bytes = std::filesystem::file_size(resultPath_, ec);
        if (s.day) p.day = tarn_engine::formatDate(*s.day);
        const double elapsed = std::chrono::duration<double>(now - began_).count();
        const double doneHere = static_cast<double>(s.unitsFinished - std::min(s.unitsFinished, before_));
        p.seedsPerSecond = elapsed > 0 ? doneHere * seedsPerUnit_ / elapsed : 0;
        if (p.seedsPerSecond > 0)
            p.secondsLeft = static_cast<double>(total_ - std::min(s.unitsFinished, total_)) * seedsPerUnit_ /
                            p.seedsPerSecond;
        progress_(p);
    }

private:
    tarn_engine::SearchJob& job_;
    const std::atomic<bool>& stop_;
    const std::function<void(const RunProgress&)>& progress_;
    std::string resultPath_;
    std::size_t total_ = 0, before_ = 0;
    double seedsPerUnit_ = 0;
    Clock::time_point began_{}, lastReport_{};
};

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += (text.empty() ? "" : " ") + l;
    return text;
}

}  // namespace

RunResult runSearch(const RunRequest& r, const std::atomic<bool>& stop,
                    const std::function<void(const RunProgress&)>& progress) {
    tarn_tools::TimecalcArgs args;
    std::string error;
    if (!tarn_request::loadRequestFile(tarn_tools::utf8String(r.paths.request), args, error)) return {RunEnd::Failed, error};
    tarn_engine::SearchJobOptions options;
    options.outputPath = tarn_tools::utf8String(r.paths.result);
    options.requestPath = tarn_tools::utf8String(r.paths.request);
    options.threads = r.threads;
    options.resume = r.resume;
    options.csv = true;
    // The page checked the limits before Start (and the user may go over them).
    options.limits.force = true;
    tarn_engine::SearchJob job(args, options);
    RunObserver observer(job, stop, progress, options.outputPath);
    // A stop asked for before the units begin (during the estimate).
    std::atomic<bool> done{false};
    std::thread early([&] {
        while (!done.load()) {
            if (stop.load()) job.requestStop();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const tarn_engine::SearchJobResult result = job.run(observer);
    done = true;
    early.join();

    RunProgress last;
    last.fraction = result.percentDone / 100.0;
    last.lines = result.last.lines;
    last.bytes = result.fileBytes;
    progress(last);
    switch (result.end) {
        case tarn_engine::JobEnd::Complete:
        case tarn_engine::JobEnd::AlreadyFinished: return {RunEnd::Finished, ""};
        case tarn_engine::JobEnd::Stopped: return {RunEnd::Stopped, "stopped; resume continues it"};
        default: return {RunEnd::Failed, joined(result.messages)};
    }
}

}  // namespace tarn_web
