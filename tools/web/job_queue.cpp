#include "web/job_queue.hpp"

#include <filesystem>
#include <nlohmann/json.hpp>

namespace tarn_web {

JobQueue::JobQueue(JobStore& store, ProgressFeed& feed, int threads)
    : store_(store), feed_(feed), threads_(threads), worker_([this] { work(); }) {
    publish();
}

JobQueue::~JobQueue() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        stopRunning_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

JobInfo JobQueue::submit(const std::string& requestToml, const std::string& mode) {
    const JobInfo job = store_.create(requestToml, mode);
    wake_.notify_all();
    publish();
    return job;
}

JobAction JobQueue::stop(const std::string& id) {
    auto job = store_.find(id);
    if (!job) return JobAction::NotFound;
    {
        std::lock_guard lock(mutex_);
        if (running_ == id) {
            stopRunning_ = true;
            job->state = JobState::Stopping;
            store_.update(*job);
        } else if (job->state == JobState::Queued) {
            job->state = JobState::Stopped;
            store_.update(*job);
        } else {
            return JobAction::NotNow;
        }
    }
    publish();
    return JobAction::Done;
}

JobAction JobQueue::resume(const std::string& id) {
    auto job = store_.find(id);
    if (!job) return JobAction::NotFound;
    if (job->state != JobState::Stopped && job->state != JobState::Failed) return JobAction::NotNow;
    // A job stopped before its first work unit has no journal: it starts afresh.
    job->resume = std::filesystem::exists(store_.paths(*job).journal);
    job->state = JobState::Queued;
    job->queuePlace = store_.newQueuePlace();
    job->message.clear();
    store_.update(*job);
    wake_.notify_all();
    publish();
    return JobAction::Done;
}

JobAction JobQueue::remove(const std::string& id) {
    if (!store_.find(id)) return JobAction::NotFound;
    std::unique_lock lock(mutex_);
    if (running_ == id) {
        stopRunning_ = true;
        wake_.wait(lock, [&] { return running_ != id; });
    }
    store_.remove(id);
    lock.unlock();
    publish();
    return JobAction::Done;
}

void JobQueue::publish() {
    nlohmann::json list = nlohmann::json::array();
    std::lock_guard lock(mutex_);
    for (const auto& j : store_.list()) {
        nlohmann::json v = {{"id", j.id},           {"mode", j.mode},         {"created", j.created},
                            {"state", stateName(j.state)}, {"message", j.message}, {"fraction", j.fraction},
                            {"lines", j.lines},     {"bytes", j.bytes},       {"resumable", j.state == JobState::Stopped || j.state == JobState::Failed}};
        if (j.id == running_) {
            v["fraction"] = live_.fraction;
            v["lines"] = live_.lines;
            v["bytes"] = live_.bytes;
            v["day"] = live_.day;
            v["seedsPerSecond"] = live_.seedsPerSecond;
            v["secondsLeft"] = live_.secondsLeft;
        }
        list.push_back(std::move(v));
    }
    feed_.publish(list.dump());
}

// The queued job that joined the queue first (a job the last server was
// running kept its place, ahead of all).
std::optional<JobInfo> JobQueue::nextQueued() {
    std::optional<JobInfo> next;
    for (const auto& j : store_.list())
        if (j.state == JobState::Queued && (!next || j.queuePlace < next->queuePlace)) next = j;
    return next;
}

void JobQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        std::optional<JobInfo> job;
        wake_.wait(lock, [&] { return closing_ || (job = nextQueued()).has_value(); });
        if (closing_) return;
        running_ = job->id;
        live_ = RunProgress{job->fraction, job->lines, job->bytes, "", 0, 0};
        stopRunning_ = false;
        job->state = JobState::Running;
        job->message.clear();
        store_.update(*job);
        lock.unlock();
        run(*job);
        lock.lock();
        running_.clear();
        wake_.notify_all();
    }
}

void JobQueue::run(JobInfo job) {
    publish();
    RunRequest request{store_.paths(job), job.resume, threads_};
    const RunResult result = runSearch(request, stopRunning_, [&](const RunProgress& p) {
        {
            std::lock_guard lock(mutex_);
            live_ = p;
        }
        publish();
    });
    {
        std::lock_guard lock(mutex_);
        job.fraction = live_.fraction;
        job.lines = live_.lines;
        job.bytes = live_.bytes;
    }
    const auto now = store_.find(job.id);
    if (!now) return;  // deleted meanwhile
    job.message = result.message;
    job.resume = result.end != RunEnd::Finished;
    job.state = result.end == RunEnd::Finished ? JobState::Finished
                : result.end == RunEnd::Stopped ? JobState::Stopped
                                                : JobState::Failed;
    // Stopped by the server's end, not by the user: it keeps its place at
    // the head of the queue and resumes first at the next start.
    if (result.end == RunEnd::Stopped && now->state != JobState::Stopping) {
        job.state = JobState::Queued;
        job.message = "was running when the server ended; it resumes first";
    }
    store_.update(job);
    publish();
}

}  // namespace tarn_web
