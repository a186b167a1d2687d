// Runs one job's search with the engine of `tarn search`: the same work
// units, ordered writer and journal, so the file is byte for byte the one
// `tarn search` writes, and a stopped job resumes to those bytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "web/job_store.hpp"

namespace tarn_web {

struct RunProgress {
    double fraction = 0;  // of the seeds, 0 to 1
    uint64_t lines = 0, bytes = 0;
    std::string day;  // the day being searched, "2013-01-02"; empty at the end
    double seedsPerSecond = 0, secondsLeft = 0;
};

enum class RunEnd { Finished, Stopped, Failed };

struct RunResult {
    RunEnd end = RunEnd::Failed;
    std::string message;
};

struct RunRequest {
    JobPaths paths;
    bool resume = false;
    int threads = 0;  // 0: every CPU
};

// Blocks until the search ends; `stop` set from another thread stops it
// after whole work units. `progress` is called a few times a second.
RunResult runSearch(const RunRequest& request, const std::atomic<bool>& stop,
                    const std::function<void(const RunProgress&)>& progress);

}  // namespace tarn_web
