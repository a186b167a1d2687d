// `tarn search` and `tarn check`: load and check a request, then print
// around the search job (engine/search_job.hpp): the estimate, the
// progress, the summary.
#pragma once

#include <string>

#include "engine/size_limits.hpp"

namespace tarn_cli {

struct SearchOptions {
    std::string requestPath;
    std::string outputPath = "result.txt";
    int threads = 0;  // 0: every CPU the process may use
    int shard = 1, shards = 1;
    bool sharded = false;
    bool resume = false, dryRun = false, quiet = false, csv = false, csvBom = true;
    bool englishCsv = false;  // the CSV with English names
    SizeLimits limits;
};

// Exit statuses: 0 done, 1 I/O or internal error, 2 bad request or usage,
// 128 + signal when stopped (130 SIGINT, 143 SIGTERM).
int searchCommand(const SearchOptions& options);
int checkCommand(const std::string& requestPath, int threads, const SizeLimits& limits);

}  // namespace tarn_cli
