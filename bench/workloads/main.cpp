// tarn-workloads LIBRARY [--seconds S] [--only NAME]... [--dir DIR] [--raw]
// tarn-workloads --limits [--rounds N] [--slice S] [--only NAME]...
//
// Times every tracked workload through a built library's C entry point, as a
// front end calls it (the Linux shared object or, built by the Windows
// toolchain and run under Wine, the 32-bit DLL). Prints seeds per second at
// the library's own dispatch and at its portable level (the same program run
// again with TARN_CPU=portable, read by the library once at first use), their
// ratio, what one call costs besides its seeds ("call us") and the seeds per
// second with that cost taken out of every call ("without call").
//
// Each call writes result.txt in a scratch directory made under DIR
// (default: the system's temporary directory) and creates it afresh. On some
// file systems that costs more than a short search (ext4 writes a truncated
// file back when it is closed): a directory in memory, such as /dev/shm,
// times the search alone. Exits non-zero when the portable run gives no
// figure for a timed workload.
//
// With --limits it needs no library: it measures every workload's limit on
// this machine at every dispatch level against the search of the core
// linked into the program (limits.hpp).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/library_loader.hpp"
#include "limits.hpp"
#include "workloads.hpp"

namespace {

using tarn_tools::Workload;

struct Options {
    std::string program, library;
    double seconds = 1.0;
    std::vector<std::string> only;
    std::string dir;  // where the scratch directory goes; empty: the temporary directory
    bool raw = false;  // print "name seeds_per_second" lines only
};

bool selected(const Options& o, const Workload& w) {
    if (o.only.empty()) return true;
    for (const std::string& n : o.only)
        if (n == w.name) return true;
    return false;
}

// Calls `args` until `seconds` have passed (at least twice) and returns the
// calls made and the time they took.
struct Timing {
    int64_t calls;
    double elapsed;
};
Timing timeCalls(tarn_timecalc_fn timecalc, const tarn_tools::TimecalcArgs& request, double seconds) {
    using Clock = std::chrono::steady_clock;
    tarn_tools::TimecalcArgs args = request;
    args.call(timecalc);  // warm-up: the first call also reads the dispatch
    int64_t calls = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    while (calls < 2 || elapsed < seconds) {
        args.call(timecalc);
        ++calls;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return {calls, elapsed};
}

// Seeds per second over all calls of the workload.
double seedsPerSecond(tarn_timecalc_fn timecalc, const Workload& w, double seconds) {
    const Timing t = timeCalls(timecalc, w.args, seconds);
    return static_cast<double>(t.calls * w.seeds) / t.elapsed;
}

// Microseconds of one call of the workload's request over an empty Timer0
// range: what every call costs besides its seeds (creating result.txt, the
// search's buffers). It weighs on short calls and differs between systems
// (under Wine creating a file is several times dearer than on Linux). The
// cost is fixed and other work on the machine only adds to it, so the
// cheapest of several short rounds is taken.
double callMicroseconds(tarn_timecalc_fn timecalc, const Workload& w, double seconds) {
    tarn_tools::TimecalcArgs empty = w.args;
    empty.timer0Max = empty.timer0Min - 1;
    constexpr int kRounds = 8;
    double best = 0;
    for (int round = 0; round < kRounds; ++round) {
        const Timing t = timeCalls(timecalc, empty, seconds / kRounds);
        const double us = t.elapsed * 1e6 / static_cast<double>(t.calls);
        if (round == 0 || us < best) best = us;
    }
    return best;
}

struct Figures {
    std::string name;
    int64_t seedsPerCall;
    double seedsPerSecond, callMicroseconds;
};

// One line of the table: a dash for a figure that is missing (no portable
// figure) or meaningless (the call cost not below the time of a call).
void printRow(const Figures& f, double portable) {
    const double callSeconds = static_cast<double>(f.seedsPerCall) / f.seedsPerSecond;
    const double searchSeconds = callSeconds - f.callMicroseconds * 1e-6;
    std::printf("%-20s %12.0f ", f.name.c_str(), f.seedsPerSecond);
    if (portable > 0)
        std::printf("%12.0f %7.2fx ", portable, f.seedsPerSecond / portable);
    else
        std::printf("%12s %8s ", "-", "-");
    std::printf("%8.0f ", f.callMicroseconds);
    if (searchSeconds > 0)
        std::printf("%14.0f\n", static_cast<double>(f.seedsPerCall) / searchSeconds);
    else
        std::printf("%14s\n", "-");
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The same program at the portable level, its "name value" lines read back.
std::map<std::string, double> portableFigures(const Options& o, const std::filesystem::path& scratch) {
    const std::filesystem::path report = scratch / "portable.txt";
#ifdef _WIN32
    _putenv_s("TARN_CPU", "portable");
#else
    setenv("TARN_CPU", "portable", 1);
#endif
    std::ostringstream cmd;
    cmd << quoted(o.program) << " " << quoted(o.library) << " --raw --seconds " << o.seconds;
    for (const std::string& n : o.only) cmd << " --only " << n;
    if (!o.dir.empty()) cmd << " --dir " << quoted(o.dir);
    cmd << " > " << quoted(report.string());
#ifdef _WIN32
    const std::string line = "\"" + cmd.str() + "\"";  // cmd.exe strips one outer pair of quotes
#else
    const std::string line = cmd.str();
#endif
    std::map<std::string, double> figures;
    if (std::system(line.c_str()) != 0) return figures;
    std::ifstream in(report);
    std::string name;
    double value = 0;
    while (in >> name >> value) figures[name] = value;
    return figures;
}

int usage() {
    std::cerr << "usage: tarn-workloads LIBRARY [--seconds S] [--only NAME]... [--dir DIR] [--raw]\n"
                 "       tarn-workloads --limits [--rounds N] [--slice S] [--only NAME]...\n";
    return 2;
}

int limitsMain(int argc, char** argv) {
    tarn_tools::LimitOptions o;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            o.rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--slice" && i + 1 < argc)
            o.sliceSeconds = std::atof(argv[++i]);
        else if (arg == "--only" && i + 1 < argc)
            o.only.emplace_back(argv[++i]);
        else
            return usage();
    }
    try {
        return tarn_tools::runLimits(o);
    } catch (const std::exception& e) {
        std::cerr << "tarn-workloads --limits: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    if (std::string(argv[1]) == "--limits") return limitsMain(argc, argv);
    Options o;
    o.program = std::filesystem::absolute(argv[0]).string();
    o.library = std::filesystem::absolute(argv[1]).string();
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            o.seconds = std::atof(argv[++i]);
        else if (arg == "--only" && i + 1 < argc)
            o.only.emplace_back(argv[++i]);
        else if (arg == "--dir" && i + 1 < argc)
            o.dir = std::filesystem::absolute(argv[++i]).string();
        else if (arg == "--raw")
            o.raw = true;
        else
            return usage();
    }
    try {
        const tarn_tools::TarnLibrary lib(o.library);
        const std::filesystem::path base =
            o.dir.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(o.dir);
        const std::filesystem::path scratch = base / ("tarn-workloads-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(scratch);
        const std::filesystem::path home = std::filesystem::current_path();
        std::filesystem::current_path(scratch);

        int status = 0;
        std::vector<Figures> fast;
        for (const Workload& w : tarn_tools::trackedWorkloads()) {
            if (!selected(o, w)) continue;
            const double v = seedsPerSecond(lib.timecalc, w, o.seconds);
            if (o.raw) {
                std::cout << w.name << " " << v << "\n" << std::flush;
                continue;
            }
            fast.push_back({w.name, w.seeds, v, callMicroseconds(lib.timecalc, w, o.seconds / 2)});
        }
        if (!o.raw) {
            const std::map<std::string, double> portable = portableFigures(o, scratch);
            std::printf("%-20s %12s %12s %8s %8s %14s\n", "workload", "seeds/s", "portable", "ratio", "call us",
                        "without call");
            for (const Figures& f : fast) {
                const auto p = portable.find(f.name);
                if (p == portable.end() || p->second <= 0) status = 1;
                printRow(f, p == portable.end() ? 0 : p->second);
            }
            if (status != 0) std::cerr << "tarn-workloads: the run at TARN_CPU=portable gave no figure\n";
        }
        std::filesystem::current_path(home);
        std::filesystem::remove_all(scratch);
        return status;
    } catch (const std::exception& e) {
        std::cerr << "tarn-workloads: " << e.what() << "\n";
        return 1;
    }
}
