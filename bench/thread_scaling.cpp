// Thread scaling of `tarn search`, against the machine's own parallel
// limit: a line-light and a line-heavy search through the front end's work
// units, pool and ordered writer on 1, 2, 4, 8 and every available thread,
// each beside the same units run as that many one-thread shards side by
// side (fresh processes of this program, as `--shard K/N -j 1` runs them),
// in one run.
//
//   build/bench/tarn_thread_scaling [--repetitions R] [--threads 4,15] [--output DIR]
//
// Shapes: `typical-keys`, a day of the typical example with every key
// combination (140 M seeds, 0.8 M lines, 40 MB), and `window-keys`, six hours of the window
// example with every key combination (35 M seeds, 6.6 M lines, 321 MB).
// Each figure is the best of R runs (default 3); the pool and the shards
// take turns (A B A B...) and go round the thread counts, so that a burst
// of other work on the machine falls on both alike. Output goes to
// /dev/null, or with --output to files in DIR (a tmpfs such as /dev/shm),
// removed after each run. CPU and system seconds are those of all threads
// (of all shards). "of linear" is the speed-up against the first thread count
// of the same run (one thread by default) over the ratio of the counts; "of shards" the shards' time over the
// pool's: 1.00 is the machine's limit.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core_bridge/raw_arguments.hpp"
#include "engine/output_file.hpp"
#include "engine/search_job.hpp"
#include "engine/unit_pipeline.hpp"
#include "request/request_file.hpp"
#include "search/request_decode.hpp"
#include "search/result_file.hpp"

namespace {

using namespace tarn_engine;

struct NoProgress final : PipelineObserver {
    void tick(const PipelineSnapshot&) override {}
};

struct Shape {
    const char* name;
    const char* example;
    int firstHour, lastHour;
};

constexpr Shape kShapes[] = {{"typical-keys", "typical", 0, 23}, {"window-keys", "window", 12, 17}};

// The example's request over the shape's hours (every minute and second of
// them) with every key combination.
tarn::SearchRequest requestOf(const Shape& shape) {
    for (const auto& e : tarn_request::exampleRequests()) {
        if (e.mode != shape.example) continue;
        tarn_tools::TimecalcArgs args;
        std::string error;
        if (!tarn_request::readRequestToml(std::string(e.toml) + "\n[keys]\nsearch = true\n", args, error)) {
            std::fprintf(stderr, "%s: %s\n", shape.name, error.c_str());
            std::exit(1);
        }
        args.timeRange = {shape.firstHour, 0, 0, shape.lastHour, 59, 59};
        return tarn::decodeRequest(tarn_tools::rawArguments(args));
    }
    std::fprintf(stderr, "no example %s\n", shape.example);
    std::exit(1);
}

struct Timing {
    double wall = 1e300, cpu = 0, system = 0;  // seconds
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

struct CpuTime {
    double user = 0, system = 0;
};

CpuTime cpuOf(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

std::string outputPath(const std::string& dir, const std::string& name) {
    return dir.empty() ? std::string("/dev/null") : dir + "/tarn-scaling-" + name + ".txt";
}

// The units of `range` into `path`, header first, as tarn search runs them.
void runRange(const WorkUnits& units, UnitRange range, int threads, const std::string& path) {
    OutputFile out(path, OutputFile::Mode::Replace);
    out.write(tarn::headerText(units.whole()));
    out.write("\r\n");
    NoProgress quiet;
    PipelineOptions options;
    options.threads = threads;
    runUnits(units, range, Checkpoint{range.first, out.length(), 0}, out, nullptr, quiet, options);
    out.flush();
}

template <class Run>
Timing timed(int who, Run run) {
    const CpuTime before = cpuOf(who);
    const auto start = std::chrono::steady_clock::now();
    run();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const CpuTime after = cpuOf(who);
    return Timing{wall, after.user + after.system - before.user - before.system, after.system - before.system};
}

Timing runPool(const WorkUnits& units, int threads, const std::string& dir) {
    const std::string path = outputPath(dir, "pool");
    const Timing t = timed(RUSAGE_SELF, [&] { runRange(units, UnitRange{0, units.count()}, threads, path); });
    if (!dir.empty()) std::remove(path.c_str());
    return t;
}

const Shape& shapeNamed(const std::string& name) {
    for (const Shape& shape : kShapes)
        if (name == shape.name) return shape;
    std::fprintf(stderr, "no shape %s\n", name.c_str());
    std::exit(2);
}

// Shard K of N on one thread: what each child process runs.
int runShard(const std::string& shape, int k, int n, const std::string& dir) {
    try {
        const WorkUnits units(requestOf(shapeNamed(shape)));
        runRange(units, shardRange(units.count(), k, n), 1, outputPath(dir, "shard-" + std::to_string(k)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shard %d: %s\n", k, e.what());
        return 1;
    }
    return 0;
}

// `shards` one-thread processes started at once, each over its slice: this
// program run afresh (not a fork, whose heap would be the parent's).
Timing runShards(const Shape& shape, int shards, const std::string& dir) {
    const Timing t = timed(RUSAGE_CHILDREN, [&] {
        std::vector<pid_t> children;
        for (int k = 1; k <= shards; ++k) {
            std::string slice = std::to_string(k) + "/" + std::to_string(shards), name = shape.name, folder = dir;
            char self[] = "/proc/self/exe", flag[] = "--run-shard";
            char* args[] = {self, flag, slice.data(), name.data(), folder.empty() ? nullptr : folder.data(), nullptr};
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::execv(self, args);
                ::_exit(127);
            }
            if (pid < 0) {
                std::perror("fork");
                std::exit(1);
            }
            children.push_back(pid);
        }
        for (const pid_t pid : children) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
        }
    });
    for (int k = 1; k <= shards && !dir.empty(); ++k) std::remove(outputPath(dir, "shard-" + std::to_string(k)).c_str());
    return t;
}

std::vector<int> parseCounts(const char* text) {
    std::vector<int> counts;
    for (const char* p = text; *p != '\0';) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n < 1) {
            std::fprintf(stderr, "--threads takes counts like 1,4,15\n");
            std::exit(2);
        }
        counts.push_back(static_cast<int>(n));
        p = *end == ',' ? end + 1 : end;
    }
    return counts;
}

void keepBest(Timing& best, const Timing& t) {
    if (t.wall < best.wall) best = t;
}

}  // namespace

int main(int argc, char** argv) {
    // A child of runShards: --run-shard K/N SHAPE [DIR].
    if (argc >= 4 && std::strcmp(argv[1], "--run-shard") == 0) {
        int k = 0, n = 0;
        if (std::sscanf(argv[2], "%d/%d", &k, &n) != 2) return 2;
        return runShard(argv[3], k, n, argc > 4 ? argv[4] : "");
    }
    int repetitions = 3;
    std::string dir;
    const int all = availableCpus();
    std::vector<int> counts = {1, 2, 4, 8};
    counts.erase(std::remove_if(counts.begin(), counts.end(), [&](int n) { return n >= all; }), counts.end());
    counts.push_back(all);
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--repetitions") == 0) repetitions = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--threads") == 0) counts = parseCounts(argv[i + 1]);
        else if (std::strcmp(argv[i], "--output") == 0) dir = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: %s [--repetitions R] [--threads 1,4,15] [--output DIR]\n", argv[0]);
            return 2;
        }
    }

    std::printf("into %s, best of %d, pool and shards in turn\n\n", dir.empty() ? "/dev/null" : dir.c_str(), repetitions);
    std::printf("| shape | threads | seconds | CPU seconds | system seconds | Mseeds/s | of linear | shards: seconds | "
                "system seconds | of shards |\n"
                "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Shape& shape : kShapes) {
        const WorkUnits units(requestOf(shape));
        const double seeds = static_cast<double>(units.count()) * static_cast<double>(units.seedsPerUnit());
        runPool(units, all, dir);  // warm-up: page cache, allocator arenas, CPU clocks
        std::vector<Timing> pool(counts.size()), shards(counts.size());
        for (int r = 0; r < repetitions; ++r)
            for (std::size_t i = 0; i < counts.size(); ++i) {
                keepBest(pool[i], runPool(units, counts[i], dir));
                keepBest(shards[i], runShards(shape, counts[i], dir));
            }
        for (std::size_t i = 0; i < counts.size(); ++i) {
            // Against the first count's run, taken as linear up to it.
            const double ofLinear = pool[0].wall * counts[0] / pool[i].wall / counts[i];
            std::printf("| %s | %d | %.3f | %.2f | %.2f | %.1f | %.2f | %.3f | %.2f | %.2f |\n", shape.name, counts[i],
                        pool[i].wall, pool[i].cpu, pool[i].system, seeds / pool[i].wall / 1e6, ofLinear, shards[i].wall,
                        shards[i].system, shards[i].wall / pool[i].wall);
        }
        std::fflush(stdout);
    }
    return 0;
}
