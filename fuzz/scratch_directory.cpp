/*
 * Gives the process a private working directory and ends the process on a finding.
 */
#include "fuzz/scratch_directory.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarn_fuzz {
namespace {

std::string& scratchPath() {
    static std::string path;
    return path;
}

void removeScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchPath(), ignored);
}

}  // namespace

void enterScratchDirectory() {
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/tarn-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) finding("no scratch directory");
    scratchPath() = pattern;
    // Registered after the path was built, so the handler runs before that string is destroyed.
    // abort() skips it, so a finding leaves the directory behind.
    std::atexit(removeScratch);
}

void finding(const char* what) {
    std::fprintf(stderr, "tarn fuzz: %s\n", what);
    std::abort();
}

}  // namespace tarn_fuzz
