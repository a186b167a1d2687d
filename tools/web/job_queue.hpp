// Runs the jobs one at a time, oldest first, on every core; the others wait
// in the queue. Stop, resume and delete act on a job by its id; every
// change is saved to the job's folder and published to the live pages.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "web/job_store.hpp"
#include "web/progress_feed.hpp"
#include "web/search_runner.hpp"

namespace tarn_web {

enum class JobAction { Done, NotFound, NotNow };

class JobQueue {
public:
    JobQueue(JobStore& store, ProgressFeed& feed, int threads);
    ~JobQueue();  // stops the running job (it stays resumable) and waits
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    JobInfo submit(const std::string& requestToml, const std::string& mode);
    JobAction stop(const std::string& id);    // a queued job leaves the queue; a running one stops
    JobAction resume(const std::string& id);  // a stopped or failed job joins the queue again
    JobAction remove(const std::string& id);  // stops it first when it runs
    void publish();

private:
    void work();
    std::optional<JobInfo> nextQueued();
    void run(JobInfo job);

    JobStore& store_;
    ProgressFeed& feed_;
    int threads_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::string running_;  // the id of the running job, empty when idle
    RunProgress live_;
    std::atomic<bool> stopRunning_{false};
    bool closing_ = false;
    std::thread worker_;
};

}  // namespace tarn_web
