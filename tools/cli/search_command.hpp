// `tarn search` and `tarn check`: load and check a request, estimate it,
// and run it on every core into a file that a resume or a merge can trust.
#pragma once

#include <string>

namespace tarn_cli {

struct SizeLimits {
    double maxSeconds = 86400;  // a day of estimated work
    double maxBytes = 10e9;     // 10 GB of output
    bool force = false;
};

struct SearchOptions {
    std::string requestPath;
    std::string outputPath = "result.txt";
    int threads = 0;  // 0: every CPU the process may use
    int shard = 1, shards = 1;
    bool sharded = false;
    bool resume = false, dryRun = false, quiet = false, csv = false;
    bool englishCsv = false;  // the CSV with English names
    SizeLimits limits;
};

// Exit statuses: 0 done, 1 I/O or internal error, 2 bad request or usage,
// 128 + signal when stopped (130 SIGINT, 143 SIGTERM).
int searchCommand(const SearchOptions& options);
int checkCommand(const std::string& requestPath, int threads, const SizeLimits& limits);

// The CPUs this process may run on.
int availableCpus();

// "result.csv" beside "result.txt" (any other name gets ".csv" added).
std::string csvPathFor(const std::string& outputPath);

}  // namespace tarn_cli
