/*
 * Turns pipeline snapshots into progress text on stderr: a live line redrawn in place, or plain
 * lines at longer intervals. Work before the units reports through preparing(), which restarts the
 * clock when it ends, so the rate covers the search alone. tick() then drops calls that come too
 * soon after the last print, and end() erases the live line.
 */
#include "cli/progress_display.hpp"

#include <algorithm>
#include <string>

#include "cli/status_line.hpp"
#include "cli/terminal_size.hpp"
#include "common/console.hpp"

namespace tarn_cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kLiveEvery = std::chrono::milliseconds(200);
constexpr auto kPlainEvery = std::chrono::seconds(10);

}  // namespace

ProgressDisplay::Style ProgressDisplay::styleFor(std::FILE* stream, bool quiet) {
    if (quiet) return Style::None;
    return tarn_tools::isTerminal(stream) ? Style::Live : Style::Plain;
}

ProgressDisplay::ProgressDisplay(Style style, const tarn_engine::WorkUnits& units, tarn_engine::UnitRange range,
                                 std::size_t unitsBefore)
    : style_(style),
      units_(units),
      range_(range),
      totalUnits_(range.size()),
      seedsPerUnit_(static_cast<uint64_t>(units.seedsPerUnit())),
      unitsBefore_(unitsBefore),
      start_(Clock::now()),
      lastPrint_(start_) {
    // The width matters to the live line alone; plain lines are laid out with a fixed 1000
    // columns.
    if (style_ != Style::Live) return;
    watchTerminalResizes();
    if (const auto size = terminalSize(stderr)) width_ = size->columns;
}

void ProgressDisplay::tick(const tarn_engine::PipelineSnapshot& s) {
    if (style_ == Style::None) return;
    const auto now = Clock::now();
    // lastPrint_ starts equal to start_, so the first line also waits a full interval.
    if (now - lastPrint_ < (style_ == Style::Live ? kLiveEvery : kPlainEvery)) return;
    lastPrint_ = now;
    print(s, std::chrono::duration<double>(now - start_).count());
}

void ProgressDisplay::preparing(const char* what, double fraction) {
    const auto now = Clock::now();
    if (fraction >= 1.0) {
        start_ = lastPrint_ = now;
        if (style_ == Style::Live && printed_) std::fprintf(stderr, "\r\x1b[K");
        std::fflush(stderr);
        return;
    }
    if (style_ == Style::Plain && !preparingShown_) std::fprintf(stderr, "tarn: %s\n", what);
    if (style_ == Style::Live && now - lastPrint_ >= kLiveEvery) {
        lastPrint_ = now;
        std::fprintf(stderr, "\r%s %3.0f%%\x1b[K", what, fraction * 100.0);
        printed_ = true;
    }
    preparingShown_ = true;
    std::fflush(stderr);
}

void ProgressDisplay::print(const tarn_engine::PipelineSnapshot& s, double elapsed) {
    StatusFields f;
    f.fraction = totalUnits_ == 0 ? 1.0 : static_cast<double>(s.unitsFinished) / static_cast<double>(totalUnits_);
    // Units of earlier runs are taken out of the rate: with 40 before and 100 finished, 60 count.
    // The min keeps the unsigned subtraction from wrapping below zero.
    const double doneHere = static_cast<double>(s.unitsFinished - std::min(s.unitsFinished, unitsBefore_));
    f.seedsPerSecond = elapsed > 0 ? doneHere * static_cast<double>(seedsPerUnit_) / elapsed : 0;
    const double left = static_cast<double>(totalUnits_ - std::min(s.unitsFinished, totalUnits_)) *
                        static_cast<double>(seedsPerUnit_);
    f.secondsLeft = f.seedsPerSecond > 0 ? left / f.seedsPerSecond : 0;
    f.day = s.day;
    // The unit shown is the next to be written. Once the whole range is written that index equals
    // range_.end, so the time of day is left out.
    if (units_.dayCount() == 1 && range_.first + s.unitsWritten < range_.end) {
        const tarn_engine::UnitPoint p = units_.point(range_.first + s.unitsWritten);
        f.day = p.date, f.hour = p.hour, f.minute = p.minute;
    }
    f.lines = s.linesWritten + s.linesInFlight;
    if (style_ == Style::Live) {
        if (terminalResized())
            if (const auto size = terminalSize(stderr)) width_ = size->columns;
        // The return goes back to column one, and the escape erases what a longer earlier line
        // left on the right.
        std::fprintf(stderr, "\r%s\x1b[K", statusLine(f, width_).c_str());
    } else {
        std::fprintf(stderr, "tarn: %s\n", statusLine(f, 1000).c_str());
    }
    std::fflush(stderr);
    printed_ = true;
}

void ProgressDisplay::end() {
    if (style_ == Style::Live && printed_) std::fprintf(stderr, "\r\x1b[K");
    std::fflush(stderr);
}

}  // namespace tarn_cli
