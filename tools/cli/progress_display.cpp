#include "cli/progress_display.hpp"

#include <string>

#include "common/console.hpp"
#include "engine/human_units.hpp"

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

ProgressDisplay::ProgressDisplay(Style style, std::size_t totalUnits, uint64_t seedsPerUnit, std::size_t unitsBefore)
    : style_(style),
      totalUnits_(totalUnits),
      seedsPerUnit_(seedsPerUnit),
      unitsBefore_(unitsBefore),
      start_(Clock::now()),
      lastPrint_(start_) {}

void ProgressDisplay::tick(const PipelineSnapshot& s) {
    if (style_ == Style::None) return;
    const auto now = Clock::now();
    if (now - lastPrint_ < (style_ == Style::Live ? kLiveEvery : kPlainEvery)) return;
    lastPrint_ = now;
    print(s, std::chrono::duration<double>(now - start_).count());
}

void ProgressDisplay::print(const PipelineSnapshot& s, double elapsed) {
    const double done = totalUnits_ == 0 ? 1.0 : static_cast<double>(s.unitsFinished) / static_cast<double>(totalUnits_);
    const double doneHere = static_cast<double>(s.unitsFinished - std::min(s.unitsFinished, unitsBefore_));
    const double rate = elapsed > 0 ? doneHere * static_cast<double>(seedsPerUnit_) / elapsed : 0;
    const double left = static_cast<double>(totalUnits_ - std::min(s.unitsFinished, totalUnits_)) *
                        static_cast<double>(seedsPerUnit_);
    char percent[16];
    std::snprintf(percent, sizeof percent, "%5.1f%%", 100.0 * done);
    std::string text = std::string(percent) + "  " + (s.day ? formatDate(*s.day) : std::string("          ")) + "  " +
                       formatCount(s.linesWritten + s.linesInFlight) + " lines  " + formatRate(rate) + " seeds/s  " +
                       (rate > 0 ? formatDuration(left / rate) + " left" : std::string("..."));
    if (style_ == Style::Live) {
        // Within one row (the text is ASCII): a line that wrapped would
        // not be redrawn by the carriage return but repeated below.
        const int columns = tarn_tools::terminalColumns(stderr);
        if (columns > 1 && text.size() >= static_cast<std::size_t>(columns)) text.resize(static_cast<std::size_t>(columns) - 1);
        std::fprintf(stderr, "\r%s\x1b[K", text.c_str());
    } else {
        std::fprintf(stderr, "tarn: %s\n", text.c_str());
    }
    std::fflush(stderr);
    printed_ = true;
}

void ProgressDisplay::end() {
    if (style_ == Style::Live && printed_) std::fprintf(stderr, "\r\x1b[K");
    std::fflush(stderr);
}

}  // namespace tarn_cli
