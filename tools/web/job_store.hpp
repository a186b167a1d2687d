// The jobs of the data directory: one folder each (DATA/jobs/ID) holding
// the request as TOML, the result file, its journal, the CSV, the state as
// job.json and the side files of the results table. Clients name a job by
// its id only; a path is made here from an id that is one of ours.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn_web {

// Damaged: its job.json could not be read at the start; the job is listed
// with its folder so that the user can look, and can only be deleted.
enum class JobState { Queued, Running, Stopping, Stopped, Finished, Failed, Damaged };
std::string_view stateName(JobState state);

struct JobPaths {
    std::filesystem::path folder, request, result, journal, csv, index;
};

struct JobInfo {
    std::string id;
    uint64_t sequence = 0;  // creation order
    uint64_t queuePlace = 0;  // when it last joined the queue: the queue runs the smallest first
    std::string mode;
    std::string created;  // UTC, ISO 8601
    JobState state = JobState::Queued;
    bool resume = false;  // the next run continues from the journal
    std::string message;  // why it failed, or how it ended
    // The last progress seen, kept so that the list shows it after a restart.
    double fraction = 0;
    uint64_t lines = 0, bytes = 0;
};

// A job id: 16 lower-case hexadecimal digits.
bool isJobId(std::string_view text);

class JobStore {
public:
    // Loads every job of DATA/jobs. A job that was running when the server
    // ended goes back to the queue at the place it had, ahead of every job
    // queued after it, and resumes from its journal; one the user was
    // stopping stays stopped. A job.json that cannot be read is renamed
    // job.json.broken and its job listed as damaged.
    explicit JobStore(std::filesystem::path dataDir);

    // A place at the end of the queue.
    uint64_t newQueuePlace();
    // What the start found amiss (broken job files, a folder others can
    // read), one line each.
    const std::vector<std::string>& startWarnings() const { return warnings_; }

    JobInfo create(const std::string& requestToml, const std::string& mode);
    std::vector<JobInfo> list() const;  // in creation order
    std::optional<JobInfo> find(std::string_view id) const;
    void update(const JobInfo& info);  // saved to its job.json
    void remove(std::string_view id);  // the folder and everything in it
    JobPaths paths(const JobInfo& info) const;
    const std::filesystem::path& dataDir() const { return dataDir_; }

private:
    void save(const JobInfo& info) const;
    void load(const std::filesystem::path& folder, std::vector<std::string>& broken);
    // Renames the folder's job.json to job.json.broken, then lists the job.
    void setAside(const std::filesystem::path& folder, const std::string& problem, std::vector<std::string>& broken);
    // Lists the folder's job as damaged, for `problem`.
    void listDamaged(const std::filesystem::path& folder, const std::string& problem, std::vector<std::string>& broken);
    std::filesystem::path dataDir_;
    std::vector<std::string> warnings_;
    mutable std::mutex mutex_;
    std::vector<JobInfo> jobs_;
    uint64_t nextSequence_ = 1, nextQueuePlace_ = 1;
};

}  // namespace tarn_web
