// tarn-fuzz-seed-corpus VECTORS.jsonl DIR: writes one fuzz input a vector
// into DIR, encoding its request in the fuzz input format.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "conformance/vector.hpp"
#include "fuzz/fuzz_input.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tarn-fuzz-seed-corpus VECTORS.jsonl DIR\n";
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
        tarn_fuzz::Writer out;
        tarn_fuzz::visitArguments(out, v->args);
        out.byte(0);  // options: every array and cell passed
        const auto path = std::filesystem::path(argv[2]) / ("vector-" + std::to_string(lineNumber));
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(out.bytes().data()), static_cast<std::streamsize>(out.bytes().size()));
        ++written;
    }
    std::cout << written << " seed inputs in " << argv[2] << "\n";
    return written > 0 ? 0 : 1;
}
