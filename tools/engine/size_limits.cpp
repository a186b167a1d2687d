#include "engine/size_limits.hpp"

#include "engine/human_units.hpp"

namespace tarn_engine {

std::string limitProblem(const Estimate& e, const SizeLimits& limits) {
    if (limits.force) return {};
    // An estimate exactly at a limit passes.
    const bool tooLong = e.seconds > limits.maxSeconds, tooLarge = e.outputBytes > limits.maxBytes;
    if (!tooLong && !tooLarge) return {};
    const std::string time = "take about " + formatDuration(e.seconds) + " on " + std::to_string(e.threads) +
                             (e.threads == 1 ? " thread" : " threads");
    const std::string size = "write about " + formatBytes(e.outputBytes);
    std::string what = "this search would ";
    if (tooLong) what += time + ", over the limit of " + formatDuration(limits.maxSeconds);
    if (tooLong && tooLarge) what += ", and ";
    if (tooLarge) what += size + ", over the limit of " + formatBytes(limits.maxBytes);
    // At most one of these two applies, giving the figure that is within its limit: at 90000
    // seconds and 2e9 bytes under the default limits, the size goes in brackets.
    if (!tooLong) what += " (and " + time + ")";
    if (!tooLarge) what += " (and " + size + ")";
    return what + "; narrow the request, split it with --shard K/N (each shard is checked by itself), " +
           "raise the limits with --max-time and --max-size, or give --force";
}

std::string spaceProblem(const Estimate& e, const std::string& outputPath, std::optional<uint64_t> room,
                         uint64_t keptBytes, const SizeLimits& limits) {
    // Unknown room never refuses, while a known room of 0 refuses any positive need.
    if (limits.force || !room) return {};
    // Only the header comes off, not keptBytes: with 1000 bytes estimated, a 100-byte header and
    // 400 bytes kept, 900 must fit.
    const double needed = e.outputBytes - (keptBytes > 0 ? static_cast<double>(e.headerBytes) : 0.0);
    if (needed <= static_cast<double>(*room)) return {};
    return "this search would write about " + formatBytes(needed) + ", more than the " +
           formatBytes(static_cast<double>(*room)) + " free on the file system of " + outputPath +
           "; make room, write elsewhere with --output, narrow the request or split it with --shard K/N, or give "
           "--force";
}

}  // namespace tarn_engine
