// Helpers of the tests that call timecalc through the shared library: a
// scratch working directory, the result file split into lines, and a request
// with many hits.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/timecalc_args.hpp"

namespace tarn::faults {

// A fresh empty directory that is the working directory while it lives.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path home_;
    std::filesystem::path dir_;
};

std::string readFile(const std::filesystem::path& path);

// "result.txt" split at its CR LF line ends. `whole` is false when the text
// does not end with a line end (a line cut short).
struct ResultText {
    bool exists = false;
    bool whole = true;
    std::vector<std::string> lines;  // header first
};
ResultText readResult(const std::filesystem::path& file = "result.txt");

// IvSearch with every bound open: each seed gives a line for every frame.
// One day, one second, Timer0 0xC79 to 0xC7A, frames 0 to 2.
tarn_tools::TimecalcArgs manyHitsRequest();

// Calls timecalc of the shared library with the arguments.
void callTimecalc(tarn_tools::TimecalcArgs& args);

// True when nobody holds "result.txt" open under its lock (the library
// closed it): the lock can be taken, and is released again at once.
bool resultFileUnlocked(const std::filesystem::path& file = "result.txt");

// Number of open file descriptors of this process.
int openDescriptorCount();

}  // namespace tarn::faults
