// Loads the Tarn library by its path, as a front end does, and finds its two
// entry points.
#pragma once

#include <stdexcept>
#include <string>

#include "tarn/tarn.h"

namespace tarn_tools {

class TarnLibrary {
public:
    // Throws std::runtime_error naming what could not be loaded or found.
    explicit TarnLibrary(const std::string& path);
    ~TarnLibrary();
    TarnLibrary(const TarnLibrary&) = delete;
    TarnLibrary& operator=(const TarnLibrary&) = delete;

    tarn_timecalc_fn timecalc = nullptr;
    tarn_add_fn add = nullptr;

private:
    void* handle_ = nullptr;
};

}  // namespace tarn_tools
