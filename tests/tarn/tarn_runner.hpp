// Runs the tarn program as a user would: arguments, a working directory,
// stdout and stderr captured, the exit status (128 + signal when it died of
// one) returned.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarn_cli_test {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A fresh directory, removed with everything in it at the end.
class Scratch {
public:
    Scratch() {
        std::random_device random;
        dir_ = fs::temp_directory_path() / ("tarn-cli-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
        fs::create_directories(dir_);
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    fs::path operator/(const std::string& name) const { return dir_ / name; }
    const fs::path& path() const { return dir_; }

private:
    fs::path dir_;
};

struct Outcome {
    int status = -1;
    std::string out, err;
};

// In a forked child: sets `env` and replaces the process with tarn `args`.
[[noreturn]] inline void execTarn(const std::vector<std::pair<std::string, std::string>>& env,
                                  const std::vector<std::string>& args) {
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv;
    std::string program = TARN_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(TARN_PROGRAM, argv.data());
    ::_exit(127);
}

// A started tarn process.
class TarnProcess {
public:
    // `fileSizeLimit` (bytes, 0 for none) is the child's RLIMIT_FSIZE: writes
    // past it fail as on a full disk. `input`, when given, is its standard
    // input.
    TarnProcess(const Scratch& dir, const std::vector<std::string>& args,
                std::vector<std::pair<std::string, std::string>> env = {}, rlim_t fileSizeLimit = 0,
                const fs::path& input = {})
        : outPath_(dir / ("stdout-" + std::to_string(counter()))), errPath_(dir / ("stderr-" + std::to_string(counter()))) {
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
            const int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(err, 2);
            if (!input.empty()) ::dup2(::open(input.c_str(), O_RDONLY), 0);
            if (fileSizeLimit != 0) {
                const struct rlimit limit {fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            execTarn(env, args);
        }
    }
    void signal(int s) const { ::kill(pid_, s); }
    Outcome wait() {
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        Outcome o;
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        o.out = readFile(outPath_);
        o.err = readFile(errPath_);
        return o;
    }

private:
    static int counter() {
        static int n = 0;
        return n++;
    }
    pid_t pid_ = -1;
    fs::path outPath_, errPath_;
};

inline Outcome runTarn(const Scratch& dir, const std::vector<std::string>& args,
                       std::vector<std::pair<std::string, std::string>> env = {}) {
    return TarnProcess(dir, args, std::move(env)).wait();
}

// Runs tarn with standard output on a terminal of `rows` by `columns` (a
// pseudo-terminal; stderr still goes to a file): `out` is what the terminal
// received, its line ends as CR LF. Status -1 when no pseudo-terminal can
// be opened.
inline Outcome runTarnOnTerminal(const Scratch& dir, const std::vector<std::string>& args,
                                 std::vector<std::pair<std::string, std::string>> env, unsigned short rows,
                                 unsigned short columns) {
    int master = -1, slave = -1;
    struct winsize size {};
    size.ws_row = rows;
    size.ws_col = columns;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return {};
    const fs::path errPath = dir / "terminal-stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(master);
        if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
        ::dup2(slave, 1);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, 2);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        execTarn(env, args);
    }
    ::close(slave);
    Outcome o;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) o.out.append(buffer, static_cast<std::size_t>(n));
    ::close(master);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    o.err = readFile(errPath);
    return o;
}

// tarn with the file `input` as its standard input.
inline Outcome runTarnWithInput(const Scratch& dir, const std::vector<std::string>& args, const fs::path& input) {
    return TarnProcess(dir, args, {}, 0, input).wait();
}

// Waits until `done()` or the timeout; false on timeout.
template <typename Condition>
bool waitFor(Condition done, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace tarn_cli_test
