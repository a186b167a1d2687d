// Thread scaling of `tarn search`: a whole day of the `iv` and `window-long`
// example shapes through the front end's work units and thread pool, on 1,
// 2, 4, 8 and every available thread, in one run, into /dev/null.
//
//   build/bench/tarn_thread_scaling [REPETITIONS [DAYS [TIMER0_VALUES]]]
//
// Each figure is the best of REPETITIONS (default 5) runs, which go round
// the thread counts in turn so that a burst of other work falls on every
// count alike. Beside the wall time it shows the CPU time of all threads:
// its growth is work the threads added (or cores that ran slower), the rest
// of a shortfall is time spent waiting for a core. The speed-up is against
// one thread of the same run. DAYS (default 1) and TIMER0_VALUES (default
// the examples' 3) make the search longer or each work unit heavier, to
// tell the cost of a unit apart from the cost of a seed.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core_bridge/raw_arguments.hpp"
#include "request/request_file.hpp"
#include "engine/output_file.hpp"
#include "search/request_decode.hpp"
#include "search/result_file.hpp"
#include "engine/search_job.hpp"
#include "engine/unit_pipeline.hpp"

namespace {

using namespace tarn_cli;

struct NoProgress final : PipelineObserver {
    void tick(const PipelineSnapshot&) override {}
};

tarn::SearchRequest wholeDaysOf(const std::string& shape, int days, int timer0Values) {
    for (const auto& e : tarn_tools::exampleRequests()) {
        if (e.mode != shape) continue;
        tarn_tools::TimecalcArgs args;
        std::string error;
        if (!tarn_tools::readRequestToml(e.toml, args, error)) {
            std::fprintf(stderr, "%s: %s\n", shape.c_str(), error.c_str());
            std::exit(1);
        }
        args.timeRange = {0, 0, 0, 23, 59, 59};
        args.dateRange[3] = args.dateRange[0];
        args.dateRange[4] = args.dateRange[1];
        args.dateRange[5] = args.dateRange[2] + days - 1;  // within the month of every example
        if (timer0Values > 0) args.timer0Max = args.timer0Min + timer0Values - 1;
        return tarn::decodeRequest(tarn_tools::rawArguments(args));
    }
    std::fprintf(stderr, "no example %s\n", shape.c_str());
    std::exit(1);
}

struct Timing {
    double wall = 0, cpu = 0;  // seconds
};

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One whole search into /dev/null, as tarn search runs it: wall time and the
// CPU time of every thread.
Timing runOnce(const WorkUnits& units, int threads) {
    OutputFile out("/dev/null", OutputFile::Mode::Replace);
    out.write(tarn::headerText(units.whole()));
    out.write("\r\n");
    NoProgress quiet;
    PipelineOptions options;
    options.threads = threads;
    const double cpuStart = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    runUnits(units, UnitRange{0, units.count()}, Checkpoint{0, out.length(), 0}, out, nullptr, quiet, options);
    out.flush();
    return Timing{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  cpuSeconds() - cpuStart};
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int days = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 20) : 1;
    const int timer0Values = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 65536) : 0;
    const int all = availableCpus();
    std::vector<int> counts = {1, 2, 4, 8};
    counts.erase(std::remove_if(counts.begin(), counts.end(), [&](int n) { return n >= all; }), counts.end());
    counts.push_back(all);

    std::printf("| shape | threads | seconds | CPU seconds | Mseeds/s | speed-up | of linear |\n"
                "|---|---:|---:|---:|---:|---:|---:|\n");
    for (const char* shape : {"iv", "window-long"}) {
        const WorkUnits units(wholeDaysOf(shape, days, timer0Values));
        const double seeds = static_cast<double>(units.count()) * static_cast<double>(units.seedsPerUnit());
        runOnce(units, all);  // warm-up: page cache, allocator arenas, CPU clocks
        // Repetitions go round all thread counts in turn, so that a burst of
        // other work on the machine falls on every count alike.
        std::vector<Timing> best(counts.size(), Timing{1e300, 0});
        for (int r = 0; r < repetitions; ++r)
            for (std::size_t i = 0; i < counts.size(); ++i) {
                const Timing t = runOnce(units, counts[i]);
                if (t.wall < best[i].wall) best[i] = t;
            }
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const double speedUp = best[0].wall / best[i].wall;
            std::printf("| %s | %d | %.3f | %.3f | %.2f | %.2f | %.2f |\n", shape, counts[i], best[i].wall,
                        best[i].cpu, seeds / best[i].wall / 1e6, speedUp, speedUp / counts[i]);
        }
        std::fflush(stdout);
    }
    return 0;
}
