// `tarn search` and `tarn check`: load and check a request, then print
// around the search job (engine/search_job.hpp): the estimate, the
// progress, the summary.
#pragma once

#include <string>

#include "engine/search_job.hpp"
#include "engine/size_limits.hpp"

namespace tarn_cli {

struct SearchOptions {
    tarn_engine::SearchJobOptions job;  // what to run and where (requestPath: the request file)
    bool quiet = false;    // errors only, a stop's line among them
};

// Exit statuses: 0 done, 1 I/O or internal error, 2 bad request or usage,
// 128 + signal when stopped (130 SIGINT, 143 SIGTERM).
int searchCommand(const SearchOptions& options);
int checkCommand(const std::string& requestPath, int threads, const tarn_engine::SizeLimits& limits,
                 tarn_engine::SieveChoice sieve);

}  // namespace tarn_cli
