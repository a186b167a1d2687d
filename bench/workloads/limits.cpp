/*
 * Times each selected workload's search beside probes of the work its seeds need, and prints the
 * search's speed as a fraction of the limit those probes give. runLimits decodes the requests and
 * makes their seed batches, then makeRow turns each pair of workload and dispatch level into a Row
 * of runnable probes and one search. timeRound lowers the best times kept in the rows round by
 * round, and printRows reads them after the last round. Requests and batches must be complete
 * before the first row is made and must outlive the rows.
 */
#include "limits.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <tuple>

#include "core_bridge/raw_arguments.hpp"
#include "limit_probes.hpp"
#include "modes/mode_search.hpp"
#include "mt_chain_probe.hpp"
#include "search/line_store.hpp"
#include "workloads.hpp"

#if TARN_X86
#include <cpuid.h>
#endif

namespace tarn_tools {
namespace {

// Seeds of a probe batch: a multiple of every MT19937 chain group, and few
// enough that the prepared states of the filter probe stay in cache as the
// walk's batch of 128 does.
constexpr std::size_t kBatchSeeds = 4 * kMtChainMaxGroup;

// The fraction of its limit each workload is to reach.
double targetFraction(const std::string& workload) {
    return workload == "IvSearch" || workload == "IvPidSearch" ? 0.8 : 0.7;
}

// The brand string comes from three extended CPUID leaves of 16 bytes each, 48 bytes in all, so
// the highest leaf is checked first.
std::string cpuModel() {
#if TARN_X86
    unsigned regs[12] = {};
    if (static_cast<unsigned>(__get_cpuid_max(0x80000000u, nullptr)) < 0x80000004u) return "x86";
    for (unsigned i = 0; i < 3; ++i) __get_cpuid(0x80000002u + i, &regs[4 * i], &regs[4 * i + 1], &regs[4 * i + 2], &regs[4 * i + 3]);
    std::string name(reinterpret_cast<const char*>(regs), sizeof regs);
    // The explicit length 2 puts the NUL into the set of trimmed characters. For a name of nothing
    // but padding, npos + 1 wraps to 0 and the whole string is erased.
    name.erase(name.find_last_not_of(std::string(" \0", 2)) + 1);
    return name;
#else
    return "not x86";
#endif
}

// The vector and SHA features of CPUID leaf 7 that the kernels care about,
// by name (what the CPU has, whatever the OS saves).
std::string cpuFlags() {
    std::string flags;
#if TARN_X86
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return flags;
    // Leaf 7 has subleaves, so the count form is needed to ask for subleaf 0.
    __cpuid_count(7, 0, a, b, c, d);
    const struct {
        unsigned reg, bit;
        const char* name;
    } known[] = {{b, 5, "avx2"},        {b, 29, "sha"},       {b, 16, "avx512f"},   {b, 17, "avx512dq"},
                 {b, 30, "avx512bw"},   {b, 31, "avx512vl"},  {b, 28, "avx512cd"},  {b, 21, "avx512ifma"},
                 {c, 1, "avx512vbmi"},  {c, 6, "avx512vbmi2"}, {c, 11, "avx512vnni"}, {c, 12, "avx512bitalg"},
                 {c, 14, "avx512vpopcntdq"}};
    // For example, b = 0x20000020 has bits 5 and 29 set and gives "avx2 sha".
    for (const auto& k : known)
        if ((k.reg >> k.bit) & 1) flags += std::string(flags.empty() ? "" : " ") + k.name;
#endif
    return flags;
}

// The dispatches a search is timed at: the portable reference, then each
// level with the SHA extensions when the CPU has them.
std::vector<tarn::CpuDispatch> levels() {
    const tarn::CpuDispatch detected = tarn::detectedCpu();
    std::vector<tarn::CpuDispatch> out;
    for (const tarn::CpuDispatch& d : tarn::availableCpuDispatches()) {
        // Portable counts only without SHA, and a higher level only with the CPU's own SHA
        // setting, so no level is timed twice.
        const bool reference = d.level == tarn::CpuLevel::Portable && !d.sha;
        if (reference || (d.level != tarn::CpuLevel::Portable && d.sha == detected.sha)) out.push_back(d);
    }
    return out;
}

// Adds up line sizes and writes nothing, so the search's time includes no file output.
class DroppingSink final : public tarn::LineSink {
public:
    bool isOpen() const override { return true; }
    void writeLines(const tarn::LineStore& store, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) bytes_ += store.line(i).size();
    }

private:
    std::size_t bytes_ = 0;
};

// Seconds per call of `work`, called until `slice` seconds have passed.
double secondsPerCall(const std::function<void()>& work, double slice) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    int64_t calls = 0;
    double elapsed = 0;
    // The work runs at least once, so the division is defined even for a slice of 0. Calls are
    // never cut short: at 0.02 s a call, a 0.05 s slice makes three calls and returns 0.06 / 3 =
    // 0.02.
    do {
        work();
        ++calls;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < slice);
    return elapsed / static_cast<double>(calls);
}

struct Timed {
    Probe probe;
    double bestNs = std::numeric_limits<double>::infinity();  // a seed
};

// Everything timed for one workload at one dispatch.
struct Row {
    std::string workload;
    tarn::CpuDispatch dispatch;
    double linesPerSeed = 0;
    // The order is fixed by makeRow and read by index in printRows: 0 is sha1, 1 is mt, 2 is
    // filter.
    std::vector<std::vector<Timed>> parts;  // forms of sha1, mt, filter: the limit's sum
    std::vector<Timed> fill;  // shown apart: the filter part includes it
    std::function<void()> search;
    int64_t searchSeeds = 0;
    double searchBestNs = std::numeric_limits<double>::infinity();

    // The cheapest form of a part (nullptr when the mode has none).
    const Timed* cheapest(std::size_t part) const {
        const Timed* best = nullptr;
        for (const Timed& t : parts[part])
            if (!best || t.bestNs < best->bestNs) best = &t;
        return best;
    }
    // Adds the cheapest form of each part and skips parts with no form. With sha1 forms at 3.0 and
    // 2.5 ns, no mt and a filter at 1.5 ns, the limit is 4.0 ns a seed.
    double limitNs() const {
        double sum = 0;
        for (std::size_t p = 0; p < parts.size(); ++p)
            if (const Timed* t = cheapest(p)) sum += t->bestNs;
        return sum;
    }
};

std::vector<Timed> timedForms(std::vector<Probe> probes) {
    std::vector<Timed> out;
    for (Probe& p : probes) out.push_back({std::move(p)});
    return out;
}

Row makeRow(const Workload& w, const tarn::SearchRequest& request, const ProbeBatch& batch, tarn::CpuDispatch d) {
    Row row;
    row.workload = w.name;
    row.dispatch = d;
    row.linesPerSeed = filterLinesPerSeed(request, batch);
    row.parts.push_back(timedForms(sha1Probes(batch, d, hashesFromRows(request))));
    row.parts.push_back(timedForms(mtProbes(request, batch, d)));
    row.parts.push_back(timedForms(filterProbes(request, batch, d)));
    row.fill = timedForms(fillProbes(request, batch, d));
    row.searchSeeds = w.seeds;
    // The request is captured by copy, and the cells are made anew in each call, so no progress,
    // count or continue flag carries over to the next. The view points into the cells, which
    // therefore come first.
    row.search = [request, d] {
        const tarn::ScopedCpuDispatch scoped(d);
        TimecalcArgs::Cells cells;
        const tarn::CallerCells view(&cells.progressOut, &cells.resultCountOut, &cells.continueFlag, &cells.yearOut,
                                     &cells.monthOut, &cells.dayOut);
        DroppingSink sink;
        tarn::runModeSearch(request, view, sink);
    };
    return row;
}

void timeRound(Row& row, double slice) {
    // One probe run covers the whole batch, so its seconds are scaled by the batch size, while a
    // search is scaled by the workload's own seed count: 0.002 s for 100000 seeds is 20 ns a seed.
    const double perBatch = 1e9 / static_cast<double>(kBatchSeeds);
    const auto time = [&](Timed& t) { t.bestNs = std::min(t.bestNs, secondsPerCall(t.probe.run, slice) * perBatch); };
    for (auto& forms : row.parts)
        for (Timed& t : forms) time(t);
    for (Timed& t : row.fill) time(t);
    const double ns = secondsPerCall(row.search, slice) * 1e9 / static_cast<double>(row.searchSeeds);
    row.searchBestNs = std::min(row.searchBestNs, ns);
}

std::string partText(const Timed* t) {
    if (!t) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %s", t->bestNs, t->probe.kernel.c_str());
    return text;
}

void printRows(const std::vector<Row>& rows) {
    std::printf("%-12s %-18s %-26s %-18s %9s %-20s %10s %8s %8s %8s %6s\n", "dispatch", "workload", "sha1 ns (form)",
                "mt ns (form)", "filter ns", "of it fill ns", "lines/seed", "limit/s", "search/s", "fraction", "target");
    for (const Row& r : rows) {
        const Timed* filter = r.cheapest(2);
        // Speeds are inverse to times, so search speed over limit speed is limit time over search
        // time: 14 ns against 20 ns gives 0.70. The 1e-9 below keeps rounding from marking a row
        // that just meets its target. 1e3 / ns gives millions of seeds per second.
        const double fraction = r.limitNs() / r.searchBestNs;
        std::printf("%-12s %-18s %-26s %-18s %9.2f %-20s %10.4f %7.2fM %7.2fM %8.2f %6.1f%s\n",
                    tarn::dispatchName(r.dispatch), r.workload.c_str(), partText(r.cheapest(0)).c_str(),
                    partText(r.cheapest(1)).c_str(), filter ? filter->bestNs : 0.0,
                    partText(r.fill.empty() ? nullptr : &r.fill.front()).c_str(), r.linesPerSeed, 1e3 / r.limitNs(), 1e3 / r.searchBestNs, fraction,
                    targetFraction(r.workload), fraction + 1e-9 < targetFraction(r.workload) ? "  below" : "");
    }
}

bool selected(const LimitOptions& o, const std::string& name) {
    return o.only.empty() || std::find(o.only.begin(), o.only.end(), name) != o.only.end();
}

}  // namespace

int runLimits(const LimitOptions& options) {
    std::vector<Row> rows;
    std::vector<ProbeBatch> batches;
    std::vector<tarn::SearchRequest> requests;
    const std::vector<Workload> workloads = trackedWorkloads();
    // Batches and requests first: the rows refer to them.
    for (const Workload& w : workloads) {
        // The same test in the same order as in the loop that makes the rows, which keeps
        // requests[i] and batches[i] paired with their workload.
        if (!selected(options, w.name)) continue;
        requests.push_back(tarn::decodeRequest(rawArguments(w.args)));
    }
    batches.reserve(requests.size());
    for (const tarn::SearchRequest& r : requests) batches.push_back(makeProbeBatch(r, kBatchSeeds));
    try {
        std::size_t i = 0;
        for (const Workload& w : workloads) {
            if (!selected(options, w.name)) continue;
            for (const tarn::CpuDispatch d : levels()) rows.push_back(makeRow(w, requests[i], batches[i], d));
            // Advances for selected workloads only, since skipped ones have no request or batch.
            ++i;
        }
    } catch (const std::runtime_error& e) {
        std::cerr << "tarn-workloads --limits: " << e.what() << "\n";
        return 1;
    }
    std::printf("CPU: %s; flags: %s; dispatch detected: %s\n", cpuModel().c_str(), cpuFlags().c_str(),
                tarn::dispatchName(tarn::detectedCpu()));
    std::printf("probes checked against the plain code; best of %d interleaved rounds, %.2f s a slice\n", options.rounds,
                options.sliceSeconds);
    // Rounds are the outer loop, so a slow spell of the machine spreads over many rows instead of
    // spoiling one. At least one round is needed, or the best times stay infinite.
    for (int round = 0; round < options.rounds; ++round)
        for (Row& r : rows) timeRound(r, options.sliceSeconds);
    // Grouped by dispatch for reading.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.dispatch.level, a.dispatch.sha) < std::tie(b.dispatch.level, b.dispatch.sha);
    });
    printRows(rows);
    return 0;
}

}  // namespace tarn_tools
