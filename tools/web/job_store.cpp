#include "web/job_store.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/utf8_path.hpp"
#include "engine/journal.hpp"
#include "web/access_guard.hpp"

namespace tarn_web {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr JobState kStates[] = {JobState::Queued,  JobState::Running,  JobState::Stopping,
                                JobState::Stopped, JobState::Finished, JobState::Failed};

JobState stateFromName(std::string_view name) {
    for (const JobState s : kStates)
        if (stateName(s) == name) return s;
    return JobState::Failed;
}

// "2013-01-02T15:04:05Z", from the calendar of the standard library (no
// gmtime_r on every system).
std::string utcNow() {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

json toJson(const JobInfo& j) {
    return {{"id", j.id},           {"sequence", j.sequence}, {"mode", j.mode},         {"created", j.created},
            {"state", stateName(j.state)}, {"resume", j.resume}, {"message", j.message}, {"fraction", j.fraction},
            {"lines", j.lines},     {"bytes", j.bytes}};
}

std::optional<JobInfo> fromJson(const json& v) {
    JobInfo j;
    j.id = v.value("id", "");
    if (!isJobId(j.id)) return std::nullopt;
    j.sequence = v.value("sequence", uint64_t{0});
    j.mode = v.value("mode", "");
    j.created = v.value("created", "");
    j.state = stateFromName(v.value("state", "failed"));
    j.resume = v.value("resume", false);
    j.message = v.value("message", "");
    j.fraction = v.value("fraction", 0.0);
    j.lines = v.value("lines", uint64_t{0});
    j.bytes = v.value("bytes", uint64_t{0});
    return j;
}

void writeFileAtomically(const fs::path& path, const std::string& text) {
    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) throw std::runtime_error("cannot write " + tarn_tools::utf8String(temporary));
    }
    fs::rename(temporary, path);
}

}  // namespace

std::string_view stateName(JobState state) {
    switch (state) {
        case JobState::Queued: return "queued";
        case JobState::Running: return "running";
        case JobState::Stopping: return "stopping";
        case JobState::Stopped: return "stopped";
        case JobState::Finished: return "finished";
        case JobState::Failed: return "failed";
    }
    return "failed";
}

bool isJobId(std::string_view text) {
    return text.size() == 16 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

JobStore::JobStore(fs::path dataDir) : dataDir_(std::move(dataDir)) {
    fs::create_directories(dataDir_ / "jobs");
    for (const auto& entry : fs::directory_iterator(dataDir_ / "jobs")) {
        if (!entry.is_directory() || !isJobId(tarn_tools::utf8String(entry.path().filename()))) continue;
        std::ifstream in(entry.path() / "job.json");
        const json v = json::parse(in, nullptr, false);
        if (v.is_discarded()) continue;
        auto job = fromJson(v);
        if (!job || job->id != tarn_tools::utf8String(entry.path().filename())) continue;
        if (job->state == JobState::Running || job->state == JobState::Stopping) {
            job->state = JobState::Stopped;
            job->resume = true;
            job->message = "interrupted when the server ended; resume continues it";
            save(*job);
        }
        nextSequence_ = std::max(nextSequence_, job->sequence + 1);
        jobs_.push_back(*job);
    }
    std::sort(jobs_.begin(), jobs_.end(), [](const JobInfo& a, const JobInfo& b) { return a.sequence < b.sequence; });
}

JobInfo JobStore::create(const std::string& requestToml, const std::string& mode) {
    std::lock_guard lock(mutex_);
    JobInfo job;
    do job.id = newAccessToken().substr(0, 16);
    while (fs::exists(dataDir_ / "jobs" / job.id));
    job.sequence = nextSequence_++;
    job.mode = mode;
    job.created = utcNow();
    const JobPaths p = paths(job);
    fs::create_directories(p.folder);
    writeFileAtomically(p.request, requestToml);
    save(job);
    jobs_.push_back(job);
    return job;
}

std::vector<JobInfo> JobStore::list() const {
    std::lock_guard lock(mutex_);
    return jobs_;
}

std::optional<JobInfo> JobStore::find(std::string_view id) const {
    std::lock_guard lock(mutex_);
    for (const auto& j : jobs_)
        if (j.id == id) return j;
    return std::nullopt;
}

void JobStore::update(const JobInfo& info) {
    std::lock_guard lock(mutex_);
    for (auto& j : jobs_)
        if (j.id == info.id) {
            j = info;
            save(j);
            return;
        }
}

void JobStore::remove(std::string_view id) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const JobInfo& j) { return j.id == id; });
    if (it == jobs_.end()) return;
    fs::remove_all(paths(*it).folder);
    jobs_.erase(it);
}

JobPaths JobStore::paths(const JobInfo& info) const {
    if (!isJobId(info.id)) throw std::invalid_argument("not a job id");
    const fs::path folder = dataDir_ / "jobs" / info.id;
    const fs::path result = folder / "result.txt";
    return {folder, folder / "request.toml", result, tarn_tools::utf8Path(tarn_cli::journalPath(tarn_tools::utf8String(result))),
            folder / "result.csv", folder / "index"};
}

void JobStore::save(const JobInfo& info) const {
    writeFileAtomically(paths(info).folder / "job.json", toJson(info).dump(2) + "\n");
}

}  // namespace tarn_web
