// tarn-conformance LIBRARY VECTORS.jsonl [--mode NAME]...
//
// Loads the library as a front end does, runs every vector (or those of the
// named modes) through timecalc, each in a fresh scratch working directory,
// prints one line per mismatch and ends with "N passed, M failed" (two
// checks of Add are counted with the vectors).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "common/library_loader.hpp"
#include "conformance/vector.hpp"

namespace fs = std::filesystem;
using namespace tarn_tools;

namespace {

int usage() {
    std::cerr << "usage: tarn-conformance LIBRARY VECTORS.jsonl [--mode NAME]...\n";
    return 2;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs one vector in its own empty directory; returns the mismatch, if any.
std::string runVector(TarnLibrary& library, ConformanceVector& v, const fs::path& scratch) {
    const fs::path dir = scratch / ("vector-" + std::to_string(v.line));
    fs::create_directories(dir);
    const fs::path home = fs::current_path();
    fs::current_path(dir);
    v.args.call(library.timecalc);
    fs::current_path(home);
    const fs::path result = dir / "result.txt";
    const std::string actual = fs::exists(result) ? readFile(result) : std::string();
    fs::remove_all(dir);
    return describeMismatch(v, actual, v.args.cells);
}

// Add writes its sum as the only line of result.txt, replacing what was
// there, and returns it.
std::string checkAdd(TarnLibrary& library, int32_t a, int32_t b, const fs::path& scratch) {
    const fs::path dir = scratch / ("add-" + std::to_string(a) + "-" + std::to_string(b));
    fs::create_directories(dir);
    std::ofstream(dir / "result.txt", std::ios::binary) << "an earlier result\r\n12345678\r\n";
    const fs::path home = fs::current_path();
    fs::current_path(dir);
    const int32_t sum = library.add(a, b);
    fs::current_path(home);
    const std::string file = readFile(dir / "result.txt");
    fs::remove_all(dir);
    const auto expected = static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    if (sum != expected) return "returned " + std::to_string(sum) + ", expected " + std::to_string(expected);
    if (file != std::to_string(expected) + "\r\n") return "result.txt holds \"" + file + "\"";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string libraryPath = fs::absolute(argv[1]).string();
    const std::string vectorsPath = argv[2];
    std::set<std::string> modes;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--mode" && i + 1 < argc)
            modes.insert(argv[++i]);
        else
            return usage();
    }

    std::ifstream in(vectorsPath);
    if (!in) {
        std::cerr << "tarn-conformance: cannot read " << vectorsPath << "\n";
        return 2;
    }
    try {
        TarnLibrary library(libraryPath);
        const fs::path scratch = fs::temp_directory_path() / ("tarn-conformance-" + std::to_string(std::random_device{}()) +
                                                              "-" + std::to_string(fs::hash_value(fs::current_path())));
        fs::create_directories(scratch);
        int passed = 0, failed = 0, lineNumber = 0;
        std::string line;
        while (std::getline(in, line)) {
            ++lineNumber;
            if (line.empty()) continue;
            std::string error;
            auto v = parseVector(line, lineNumber, error);
            if (!v) {
                std::cout << "vector " << lineNumber << ": cannot parse: " << error << "\n";
                ++failed;
                continue;
            }
            if (!modes.empty() && modes.count(v->mode) == 0) continue;
            const std::string mismatch = runVector(library, *v, scratch);
            if (mismatch.empty()) {
                ++passed;
            } else {
                ++failed;
                std::cout << "vector " << lineNumber << " (" << v->mode << "): " << mismatch << "\n";
            }
        }
        // The test entry, checked alongside the vectors.
        for (const auto& [a, b] : {std::pair<int32_t, int32_t>{2, 3}, {2147483647, 1}}) {
            const std::string mismatch = checkAdd(library, a, b, scratch);
            if (mismatch.empty()) {
                ++passed;
            } else {
                ++failed;
                std::cout << "Add(" << a << ", " << b << "): " << mismatch << "\n";
            }
        }
        fs::remove_all(scratch);
        std::cout << passed << " passed, " << failed << " failed\n";
        return failed == 0 && passed > 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "tarn-conformance: " << e.what() << "\n";
        return 2;
    }
}
