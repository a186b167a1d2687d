// tarn-fuzz-seed-corpus [--requests] VECTORS.jsonl DIR: writes one fuzz
// input a vector into DIR: its request in the fuzz input format of the
// timecalc targets, or with --requests its request as a JSON request file,
// for the request-file target.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "conformance/vector.hpp"
#include "fuzz/fuzz_input.hpp"

namespace {

// The fuzz input of a vector's arguments, or its request object as text.
std::string seedOf(const std::string& line, const tarn_tools::ConformanceVector& v, bool asRequest) {
    if (asRequest) return nlohmann::json::parse(line).at("request").dump(2);
    tarn_fuzz::Writer out;
    tarn_fuzz::visitArguments(out, v.args);
    out.byte(0);  // options: every array and cell passed
    return std::string(out.bytes().begin(), out.bytes().end());
}

}  // namespace

int main(int argc, char** argv) {
    const bool asRequests = argc == 4 && std::string(argv[1]) == "--requests";
    if (asRequests) --argc, ++argv;
    if (argc != 3) {
        std::cerr << "usage: tarn-fuzz-seed-corpus [--requests] VECTORS.jsonl DIR\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "tarn-fuzz-seed-corpus: cannot read " << argv[1] << "\n";
        return 2;
    }
    std::filesystem::create_directories(argv[2]);
    int lineNumber = 0, written = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        if (line.empty()) continue;
        std::string error;
        const auto v = tarn_tools::parseVector(line, lineNumber, error);
        if (!v) {
            std::cerr << "vector " << lineNumber << ": " << error << "\n";
            return 1;
        }
        const std::string seed = seedOf(line, *v, asRequests);
        const auto path = std::filesystem::path(argv[2]) /
                          ("vector-" + std::to_string(lineNumber) + (asRequests ? ".json" : ""));
        std::ofstream(path, std::ios::binary) << seed;
        ++written;
    }
    std::cout << written << " seed inputs in " << argv[2] << "\n";
    return written > 0 ? 0 : 1;
}
