// tarn-workloads --limits: for every tracked workload at every dispatch
// level this CPU has, the sum of its unavoidable per-seed parts
// (limit_probes.hpp) as a limit in seeds per second, and the search's own
// speed as a fraction of it. The search runs in-process, through the same
// walk as the C entry point, into a sink that drops its lines. Probes and
// searches are timed in turns (every round times each once, for a slice of
// time), and the best round of each counts.
#pragma once

#include <string>
#include <vector>

namespace tarn_tools {

struct LimitOptions {
    int rounds = 5;
    double sliceSeconds = 0.05;  // of each probe and search in a round
    std::vector<std::string> only;  // workload names; empty: all
};

// Prints the table; returns 0, or 1 when a probe's values differ from the
// plain code's (nothing is timed then).
int runLimits(const LimitOptions& options);

}  // namespace tarn_tools
