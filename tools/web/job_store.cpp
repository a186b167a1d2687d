#include "web/job_store.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>
#include <type_traits>

#include "common/utf8_path.hpp"
#include "engine/journal.hpp"
#include "web/access_guard.hpp"
#include "web/serve_platform.hpp"

namespace tarn_web {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr JobState kStates[] = {JobState::Queued,   JobState::Running,  JobState::Stopping, JobState::Stopped,
                                JobState::Finished, JobState::Failed,   JobState::Damaged};

std::optional<JobState> stateFromName(std::string_view name) {
    for (const JobState s : kStates)
        if (stateName(s) == name) return s;
    return std::nullopt;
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
    return {{"id", j.id},           {"sequence", j.sequence}, {"queue", j.queuePlace},    {"mode", j.mode},
            {"created", j.created}, {"state", stateName(j.state)}, {"resume", j.resume}, {"message", j.message},
            {"fraction", j.fraction}, {"lines", j.lines},     {"bytes", j.bytes}};
}

// Reads one field of a job file into `into` when it is there and of its
// type; false (with `problem` set) when it is of another type, or missing
// and `required`.
template <class T>
bool readField(const json& v, const char* name, T& into, bool required, std::string& problem) {
    const auto it = v.find(name);
    if (it == v.end()) {
        if (required) problem = std::string("it has no \"") + name + "\"";
        return !required;
    }
    bool fits;
    if constexpr (std::is_same_v<T, std::string>) fits = it->is_string();
    else if constexpr (std::is_same_v<T, bool>) fits = it->is_boolean();
    else if constexpr (std::is_same_v<T, double>) fits = it->is_number();
    else fits = it->is_number_unsigned();
    if (!fits) {
        problem = std::string("its \"") + name + "\" is of the wrong type";
        return false;
    }
    into = it->get<T>();
    return true;
}

// The job of a job.json's text, or nullopt with what is wrong with it.
std::optional<JobInfo> jobFromText(const std::string& text, const std::string& folderId, std::string& problem) {
    if (text.empty()) return problem = "it is empty", std::nullopt;
    const json v = json::parse(text, nullptr, false);
    if (v.is_discarded()) return problem = "it is not JSON (cut short?)", std::nullopt;
    if (!v.is_object()) return problem = "it is not a JSON object", std::nullopt;
    JobInfo j;
    std::string state;
    const bool fieldsRead = readField(v, "id", j.id, true, problem) && readField(v, "sequence", j.sequence, true, problem) &&
                            readField(v, "mode", j.mode, true, problem) && readField(v, "state", state, true, problem) &&
                            readField(v, "created", j.created, false, problem) &&
                            readField(v, "resume", j.resume, false, problem) &&
                            readField(v, "message", j.message, false, problem) &&
                            readField(v, "fraction", j.fraction, false, problem) &&
                            readField(v, "lines", j.lines, false, problem) && readField(v, "bytes", j.bytes, false, problem);
    if (!fieldsRead) return std::nullopt;
    // Files of servers before queue places joined the queue in creation order.
    j.queuePlace = j.sequence;
    if (!readField(v, "queue", j.queuePlace, false, problem)) return std::nullopt;
    const auto known = stateFromName(state);
    if (!known || *known == JobState::Damaged) return problem = "its \"state\" is not one of a job", std::nullopt;
    j.state = *known;
    if (j.id != folderId) return problem = "its \"id\" is not its folder's", std::nullopt;
    return j;
}

// The whole of a regular file, or nullopt when it cannot be read.
std::optional<std::string> fileText(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return std::nullopt;
        return text;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string relativeFolder(const std::string& id) { return "jobs/" + id; }

}  // namespace

std::string_view stateName(JobState state) {
    switch (state) {
        case JobState::Queued: return "queued";
        case JobState::Running: return "running";
        case JobState::Stopping: return "stopping";
        case JobState::Stopped: return "stopped";
        case JobState::Finished: return "finished";
        case JobState::Failed: return "failed";
        case JobState::Damaged: return "damaged";
    }
    return "failed";
}

bool isJobId(std::string_view text) {
    return text.size() == 16 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

JobStore::JobStore(fs::path dataDir) : dataDir_(std::move(dataDir)) {
    const bool existed = fs::is_directory(dataDir_);
    makePrivateFolder(dataDir_);
    unsigned mode = 0;
    if (existed && othersMayRead(dataDir_, mode)) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "%04o", mode);
        warnings_.push_back("other users of this machine can open the data folder " + tarn_tools::utf8String(dataDir_) +
                            " (mode " + octal + "), and read the requests and results in it; `chmod 700` on it "
                            "makes it private");
    }
    makePrivateFolder(dataDir_ / "jobs");
    std::vector<std::string> broken;
    for (const auto& entry : fs::directory_iterator(dataDir_ / "jobs"))
        if (entry.is_directory() && isJobId(tarn_tools::utf8String(entry.path().filename()))) try {
                load(entry.path(), broken);
            } catch (const std::system_error& e) {
                // A job whose files cannot be read or written is one job
                // lost, not the server.
                listDamaged(entry.path(), "it cannot be used: " + e.code().message(), broken);
            }
    std::sort(jobs_.begin(), jobs_.end(), [](const JobInfo& a, const JobInfo& b) { return a.sequence < b.sequence; });
    if (!broken.empty()) {
        std::sort(broken.begin(), broken.end());
        std::string line = "job files that cannot be read are set aside as job.json.broken, their jobs listed as "
                           "damaged:";
        for (std::size_t i = 0; i < broken.size(); ++i) line += (i == 0 ? " " : "; ") + broken[i];
        warnings_.push_back(line);
    }
}

void JobStore::setAside(const fs::path& folder, const std::string& problem, std::vector<std::string>& broken) {
    std::error_code ec;
    if (fs::exists(folder / "job.json", ec)) fs::rename(folder / "job.json", folder / "job.json.broken", ec);
    listDamaged(folder, problem, broken);
}

void JobStore::listDamaged(const fs::path& folder, const std::string& problem, std::vector<std::string>& broken) {
    const std::string id = tarn_tools::utf8String(folder.filename());
    broken.push_back(relativeFolder(id) + "/job.json (" + problem + ")");
    JobInfo damaged;
    damaged.id = id;
    damaged.state = JobState::Damaged;
    damaged.message = "its job.json is not usable (" + problem + "); its files are in " + relativeFolder(id) +
                      " of the data folder";
    jobs_.push_back(damaged);
}

void JobStore::load(const fs::path& folder, std::vector<std::string>& broken) {
    const std::string id = tarn_tools::utf8String(folder.filename());
    const fs::path file = folder / "job.json";
    std::error_code ec;
    std::string problem;
    std::optional<JobInfo> job;
    if (!fs::exists(file, ec)) {
        problem = fs::exists(folder / "job.json.broken", ec) ? "set aside at an earlier start" : "it is missing";
    } else if (const auto text = fileText(file)) {
        job = jobFromText(*text, id, problem);
    } else {
        problem = "it cannot be read";
    }
    if (!job) return setAside(folder, problem, broken);
    if (job->state == JobState::Running) {
        // Ahead of the queue still: it was taken from it before any job now in it.
        job->state = JobState::Queued;
        job->resume = fs::exists(paths(*job).journal, ec);
        job->message = "was running when the server ended; it resumes first";
        save(*job);
    } else if (job->state == JobState::Stopping) {
        job->state = JobState::Stopped;
        job->resume = true;
        job->message = "stopped as asked; resume continues it";
        save(*job);
    }
    nextSequence_ = std::max(nextSequence_, job->sequence + 1);
    nextQueuePlace_ = std::max(nextQueuePlace_, job->queuePlace + 1);
    jobs_.push_back(*job);
}

uint64_t JobStore::newQueuePlace() {
    std::lock_guard lock(mutex_);
    return nextQueuePlace_++;
}

JobInfo JobStore::create(const std::string& requestToml, const std::string& mode) {
    std::lock_guard lock(mutex_);
    JobInfo job;
    do job.id = newAccessToken().substr(0, 16);
    while (fs::exists(dataDir_ / "jobs" / job.id));
    job.sequence = nextSequence_++;
    job.queuePlace = nextQueuePlace_++;
    job.mode = mode;
    job.created = utcNow();
    const JobPaths p = paths(job);
    makePrivateFolder(p.folder);
    writePrivateFileDurably(p.request, requestToml);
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
    return {folder, folder / "request.toml", result, tarn_tools::utf8Path(tarn_engine::journalPath(tarn_tools::utf8String(result))),
            folder / "result.csv", folder / "index"};
}

void JobStore::save(const JobInfo& info) const {
    writePrivateFileDurably(paths(info).folder / "job.json", toJson(info).dump(2) + "\n");
}

}  // namespace tarn_web
