// Progress on stderr: one live status line on a terminal, a plain line now
// and then otherwise, nothing with --quiet.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "engine/unit_pipeline.hpp"
#include "engine/work_units.hpp"

namespace tarn_cli {

class ProgressDisplay final : public tarn_engine::PipelineObserver {
public:
    enum class Style { Live, Plain, None };
    static Style styleFor(std::FILE* stream, bool quiet);

    // The slice `range` of `units`; `unitsBefore` were done by an earlier
    // run (resume) and count as done but not towards the rate. On a search
    // of one day the line shows the hour and minute being written too. The
    // live line fits the width of the terminal on stderr, read again when
    // it is resized.
    ProgressDisplay(Style style, const tarn_engine::WorkUnits& units, tarn_engine::UnitRange range,
                    std::size_t unitsBefore);

    void tick(const tarn_engine::PipelineSnapshot& snapshot) override;
    // Work before the units (`what`, `fraction` done): a live line, or one
    // plain line when it starts. At 1 it is over: the rate counts from then.
    void preparing(const char* what, double fraction);
    // Clears the live line so the summary starts on a clean line.
    void end();

private:
    void print(const tarn_engine::PipelineSnapshot& snapshot, double elapsed);

    Style style_;
    const tarn_engine::WorkUnits& units_;
    tarn_engine::UnitRange range_;
    std::size_t totalUnits_;
    uint64_t seedsPerUnit_;
    std::size_t width_ = 80;
    std::size_t unitsBefore_;
    std::chrono::steady_clock::time_point start_, lastPrint_;
    bool printed_ = false;
    bool preparingShown_ = false;
};

}  // namespace tarn_cli
