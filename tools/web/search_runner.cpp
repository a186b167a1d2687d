#include "web/search_runner.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "core_bridge/raw_arguments.hpp"
#include "engine/human_units.hpp"
#include "engine/journal.hpp"
#include "engine/work_units.hpp"
#include "request/request_file.hpp"
#include "search/request_decode.hpp"

namespace tarn_web {
namespace {

using Clock = std::chrono::steady_clock;

// The search runs as `tarn search` in a child process of this very
// program: the engine, its journal and its signal handling exactly as on
// the command line. Progress comes from the journal's checkpoints.
pid_t startSearch(const RunRequest& r, const std::string& log) {
    std::vector<std::string> args = {"tarn", "search", r.paths.request.string(), "--output", r.paths.result.string(),
                                     "--format", "csv", "--force", "--quiet"};
    if (r.threads > 0) args.insert(args.end(), {"--threads", std::to_string(r.threads)});
    if (r.resume) args.push_back("--resume");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 2);
            ::close(fd);
        }
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
        }
        // The server blocks its stop signals; the search must see them. It
        // also stops (resumably) when the server dies.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::prctl(PR_SET_PDEATHSIG, SIGINT);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    return pid;
}

std::string lastLine(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    if (last.rfind("tarn: ", 0) == 0) last.erase(0, 6);
    return last;
}

struct UnitsOfRequest {
    std::size_t count = 0;
    double seedsPerUnit = 0;
    std::optional<tarn_cli::WorkUnits> units;
};

UnitsOfRequest unitsOf(const JobPaths& paths) {
    UnitsOfRequest u;
    tarn_tools::TimecalcArgs args;
    std::string error;
    if (!tarn_tools::loadRequestFile(paths.request.string(), args, error)) return u;
    u.units.emplace(tarn::decodeRequest(tarn_tools::rawArguments(args)));
    u.count = u.units->count();
    u.seedsPerUnit = static_cast<double>(u.units->seedsPerUnit());
    return u;
}

RunProgress progressAt(const UnitsOfRequest& u, const tarn_cli::Checkpoint& c, double seedsPerSecond) {
    RunProgress p;
    p.fraction = u.count == 0 ? 1.0 : static_cast<double>(c.nextUnit) / static_cast<double>(u.count);
    p.lines = c.lines;
    p.bytes = c.fileLength;
    if (u.units && c.nextUnit < u.count) p.day = tarn_cli::formatDate(u.units->point(c.nextUnit).date);
    p.seedsPerSecond = seedsPerSecond;
    if (seedsPerSecond > 0)
        p.secondsLeft = static_cast<double>(u.count - std::min(u.count, c.nextUnit)) * u.seedsPerUnit / seedsPerSecond;
    return p;
}

}  // namespace

RunResult runSearch(const RunRequest& r, const std::atomic<bool>& stop,
                    const std::function<void(const RunProgress&)>& progress) {
    const UnitsOfRequest units = unitsOf(r.paths);
    const std::string log = (r.paths.folder / "search.log").string();
    const pid_t pid = startSearch(r, log);
    if (pid < 0) return {RunEnd::Failed, "cannot start the search"};

    bool stopSent = false;
    int status = 0;
    std::optional<tarn_cli::Checkpoint> first;
    Clock::time_point firstAt;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (stop.load() && !stopSent) {
            ::kill(pid, SIGINT);
            stopSent = true;
        }
        std::optional<tarn_cli::JournalState> journal;
        try {
            journal = tarn_cli::readJournal(r.paths.journal.string());
        } catch (const std::exception&) {
        }
        if (journal) {
            const auto now = Clock::now();
            if (!first) {
                first = journal->last;
                firstAt = now;
            }
            const double seconds = std::chrono::duration<double>(now - firstAt).count();
            const double rate = seconds > 0.5 ? static_cast<double>(journal->last.nextUnit - first->nextUnit) *
                                                    units.seedsPerUnit / seconds
                                              : 0.0;
            progress(progressAt(units, journal->last, rate));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::optional<tarn_cli::JournalState> journal;
    try {
        journal = tarn_cli::readJournal(r.paths.journal.string());
    } catch (const std::exception&) {
    }
    if (journal) progress(progressAt(units, journal->last, 0));
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code == 0) return {RunEnd::Finished, ""};
    if (code == 130 || code == 143) return {RunEnd::Stopped, "stopped; resume continues it"};
    const std::string why = lastLine(log);
    return {RunEnd::Failed, why.empty() ? "the search ended with status " + std::to_string(code) : why};
}

}  // namespace tarn_web
