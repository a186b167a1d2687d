// A temporary folder name no other test process uses: ctest runs test
// processes side by side, and gtest's random seed is the same for every
// process started in the same second, so it cannot name a folder.
#pragma once
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>

namespace tarn::test_support {

inline std::filesystem::path uniqueTempDir(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    return std::filesystem::temp_directory_path() /
           (prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(random()));
}

}  // namespace tarn::test_support
