// What durable checkpoints cost a line-heavy search: a window search that
// writes some 1.3 GB, run into a regular file through the pool and the
// ordered writer with its journal (each checkpoint's bytes fdatasynced
// before its record, the record synced after) and without one (no record,
// no sync), in turn, several times each. Prints the best time of each and
// their ratio.
//
//   tarn_durable_checkpoints_bench [FOLDER] [ROUNDS]
//
// FOLDER should be on the disk a search writes to (not a tmpfs); the
// default is the current folder.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core_bridge/raw_arguments.hpp"
#include "engine/journal.hpp"
#include "engine/output_file.hpp"
#include "engine/unit_pipeline.hpp"
#include "engine/work_units.hpp"
#include "request/request_file.hpp"
#include "search/request_decode.hpp"

namespace {

// Two whole days, 128 Timer0 values, the widest window: some 1.3 GB of
// lines in a second or two.
constexpr const char* kRequest = R"({"dateRange": [13, 1, 30, 13, 1, 31], "timeRange": [0, 0, 0, 23, 59, 59],
  "prefixKind": 0, "word5High": 96, "timer0Min": 3000, "timer0Max": 3127, "minTimer0Hits": 1,
  "messageWord7": 1450744508, "messageWord6": 4660, "windowMode": 1, "advanceMin": 0, "advanceMax": 2800,
  "percentBand": 3, "thresholdClass": 0, "groupMask": 15})";

class Quiet final : public tarn_cli::PipelineObserver {
public:
    void tick(const tarn_cli::PipelineSnapshot&) override {}
};

struct Run {
    double seconds;
    uint64_t bytes;
};

Run runOnce(const tarn_cli::WorkUnits& units, const std::string& path, bool durable) {
    namespace fs = std::filesystem;
    fs::remove(path);
    fs::remove(tarn_cli::journalPath(path));
    const auto began = std::chrono::steady_clock::now();
    tarn_cli::OutputFile out(path, tarn_cli::OutputFile::Mode::Replace);
    std::optional<tarn_cli::JournalWriter> journal;
    const tarn_cli::UnitRange range{0, units.count()};
    tarn_cli::Checkpoint start{0, 0, 0};
    if (durable) {
        journal.emplace(tarn_cli::JournalWriter::create(tarn_cli::journalPath(path)));
        journal->begin(tarn_cli::JournalIdentity{"bench", 1, 1, range.first, range.end}, std::nullopt, start);
    }
    Quiet quiet;
    tarn_cli::PipelineOptions options;
    options.threads = 6;  // a share of a machine others use too
    options.watchSignals = false;
    const auto result = tarn_cli::runUnits(units, range, start, out, journal ? &*journal : nullptr, quiet, options);
    out.flush();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return Run{seconds, result.last.fileLength};
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::current_path();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string requestPath = (folder / "durable-bench-request.json").string();
    std::ofstream(requestPath) << kRequest;
    tarn_tools::TimecalcArgs args;
    std::string error;
    if (!tarn_tools::loadRequestFile(requestPath, args, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const tarn_cli::WorkUnits units(tarn::decodeRequest(tarn_tools::rawArguments(args)));
    const std::string output = (folder / "durable-bench.txt").string();
    double best[2] = {1e30, 1e30};
    std::vector<double> times[2];
    uint64_t bytes = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const bool durable : {false, true}) {
            const Run run = runOnce(units, output, durable);
            best[durable] = std::min(best[durable], run.seconds);
            times[durable].push_back(run.seconds);
            bytes = run.bytes;
            std::printf("round %d %-22s %.3f s\n", round + 1, durable ? "synced checkpoints" : "no journal, no sync",
                        run.seconds);
        }
    }
    for (auto& t : times) std::sort(t.begin(), t.end());
    const double median[2] = {times[0][times[0].size() / 2], times[1][times[1].size() / 2]};
    std::printf("%.0f MB a run; of %d: best %.3f s without, %.3f s with durable checkpoints (ratio %.4f); "
                "median %.3f s and %.3f s (ratio %.4f)\n",
                static_cast<double>(bytes) / 1e6, rounds, best[0], best[1], best[1] / best[0], median[0], median[1],
                median[1] / median[0]);
    fs::remove(output);
    fs::remove(tarn_cli::journalPath(output));
    fs::remove(requestPath);
    return 0;
}
