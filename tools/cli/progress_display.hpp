// Progress on stderr: one live status line on a terminal, a plain line now
// and then otherwise, nothing with --quiet.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "engine/unit_pipeline.hpp"

namespace tarn_cli {

class ProgressDisplay final : public PipelineObserver {
public:
    enum class Style { Live, Plain, None };
    static Style styleFor(std::FILE* stream, bool quiet);

    // `totalUnits` and `seedsPerUnit` of the slice; `unitsBefore` were done
    // by an earlier run (resume) and count as done but not towards the rate.
    ProgressDisplay(Style style, std::size_t totalUnits, uint64_t seedsPerUnit, std::size_t unitsBefore);

    void tick(const PipelineSnapshot& snapshot) override;
    // Clears the live line so the summary starts on a clean line.
    void end();

private:
    void print(const PipelineSnapshot& snapshot, double elapsed);

    Style style_;
    std::size_t totalUnits_;
    uint64_t seedsPerUnit_;
    std::size_t unitsBefore_;
    std::chrono::steady_clock::time_point start_, lastPrint_;
    bool printed_ = false;
};

}  // namespace tarn_cli
