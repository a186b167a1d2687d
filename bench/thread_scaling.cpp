// Thread scaling of `tarn search`: a whole day of the `iv` and `window-long`
// example shapes through the front end's work units and thread pool, on 1,
// 2, 4, 8 and every available thread, in one run. Each figure is the best
// of several repetitions; the speed-up is against one thread of the same
// run.
//
//   build/bench/tarn_thread_scaling [REPETITIONS [DAYS]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core_bridge/raw_arguments.hpp"
#include "common/request_file.hpp"
#include "output_file.hpp"
#include "search/request_decode.hpp"
#include "search/result_file.hpp"
#include "search_command.hpp"
#include "unit_pipeline.hpp"

namespace {

using namespace tarn_cli;

struct NoProgress final : PipelineObserver {
    void tick(const PipelineSnapshot&) override {}
};

tarn::SearchRequest wholeDaysOf(const std::string& shape, int days) {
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
        return tarn::decodeRequest(tarn_tools::rawArguments(args));
    }
    std::fprintf(stderr, "no example %s\n", shape.c_str());
    std::exit(1);
}

// Seconds of one whole search into /dev/null, as tarn search runs it.
double runOnce(const WorkUnits& units, int threads) {
    OutputFile out("/dev/null", OutputFile::Mode::Replace);
    out.write(tarn::headerText(units.whole()));
    out.write("\r\n");
    NoProgress quiet;
    PipelineOptions options;
    options.threads = threads;
    const auto start = std::chrono::steady_clock::now();
    runUnits(units, UnitRange{0, units.count()}, Checkpoint{0, out.length(), 0}, out, nullptr, quiet, options);
    out.flush();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int days = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 20) : 1;
    const int all = availableCpus();
    std::vector<int> counts = {1, 2, 4, 8};
    counts.erase(std::remove_if(counts.begin(), counts.end(), [&](int n) { return n >= all; }), counts.end());
    counts.push_back(all);

    std::printf("| shape | threads | seconds | Mseeds/s | speed-up | of linear |\n|---|---:|---:|---:|---:|---:|\n");
    for (const char* shape : {"iv", "window-long"}) {
        const WorkUnits units(wholeDaysOf(shape, days));
        const double seeds = static_cast<double>(units.count()) * static_cast<double>(units.seedsPerUnit());
        runOnce(units, all);  // warm-up: page cache, allocator arenas, CPU clocks
        double single = 0;
        for (const int threads : counts) {
            double best = 1e300;
            for (int r = 0; r < repetitions; ++r) best = std::min(best, runOnce(units, threads));
            if (threads == 1) single = best;
            const double speedUp = single / best;
            std::printf("| %s | %d | %.3f | %.2f | %.2f | %.2f |\n", shape, threads, best, seeds / best / 1e6, speedUp,
                        speedUp / threads);
            std::fflush(stdout);
        }
    }
    return 0;
}
