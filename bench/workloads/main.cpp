// tarn-workloads LIBRARY [--seconds S] [--only NAME]... [--raw]
//
// Times every tracked workload through a built library's C entry point, as a
// front end calls it (the Linux shared object or, built by the Windows
// toolchain and run under Wine, the 32-bit DLL). Prints seeds per second at
// the library's own dispatch and at its portable level (the same program run
// again with TARN_CPU=portable, read by the library once at first use), and
// the ratio of the two. Each call writes result.txt in a scratch directory.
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
#include "workloads.hpp"

namespace {

using tarn_tools::Workload;

struct Options {
    std::string program, library;
    double seconds = 1.0;
    std::vector<std::string> only;
    bool raw = false;  // print "name seeds_per_second" lines only
};

bool selected(const Options& o, const Workload& w) {
    if (o.only.empty()) return true;
    for (const std::string& n : o.only)
        if (n == w.name) return true;
    return false;
}

// Calls the workload until `seconds` have passed (at least twice) and
// returns seeds per second over all calls.
double seedsPerSecond(tarn_timecalc_fn timecalc, const Workload& w, double seconds) {
    using Clock = std::chrono::steady_clock;
    tarn_tools::TimecalcArgs args = w.args;
    args.call(timecalc);  // warm-up: the first call also reads the dispatch
    int64_t calls = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    while (calls < 2 || elapsed < seconds) {
        args.call(timecalc);
        ++calls;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return static_cast<double>(calls * w.seeds) / elapsed;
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
    std::cerr << "usage: tarn-workloads LIBRARY [--seconds S] [--only NAME]... [--raw]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    Options o;
    o.program = std::filesystem::absolute(argv[0]).string();
    o.library = std::filesystem::absolute(argv[1]).string();
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            o.seconds = std::atof(argv[++i]);
        else if (arg == "--only" && i + 1 < argc)
            o.only.emplace_back(argv[++i]);
        else if (arg == "--raw")
            o.raw = true;
        else
            return usage();
    }
    try {
        const tarn_tools::TarnLibrary lib(o.library);
        const std::filesystem::path scratch =
            std::filesystem::temp_directory_path() / ("tarn-workloads-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(scratch);
        const std::filesystem::path home = std::filesystem::current_path();
        std::filesystem::current_path(scratch);

        std::vector<std::pair<std::string, double>> fast;
        for (const Workload& w : tarn_tools::trackedWorkloads()) {
            if (!selected(o, w)) continue;
            const double v = seedsPerSecond(lib.timecalc, w, o.seconds);
            if (o.raw) std::cout << w.name << " " << v << "\n" << std::flush;
            fast.emplace_back(w.name, v);
        }
        if (!o.raw) {
            const std::map<std::string, double> portable = portableFigures(o, scratch);
            std::printf("%-20s %14s %14s %8s\n", "workload", "seeds/s", "portable", "ratio");
            for (const auto& [name, v] : fast) {
                const auto p = portable.find(name);
                if (p == portable.end() || p->second <= 0)
                    std::printf("%-20s %14.0f %14s %8s\n", name.c_str(), v, "-", "-");
                else
                    std::printf("%-20s %14.0f %14.0f %7.2fx\n", name.c_str(), v, p->second, v / p->second);
            }
        }
        std::filesystem::current_path(home);
        std::filesystem::remove_all(scratch);
    } catch (const std::exception& e) {
        std::cerr << "tarn-workloads: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
