#include "engine/size_limits.hpp"

#include "engine/human_units.hpp"

namespace tarn_cli {

std::string limitProblem(const Estimate& e, const SizeLimits& limits) {
    if (limits.force) return {};
    const bool tooLong = e.seconds > limits.maxSeconds, tooLarge = e.outputBytes > limits.maxBytes;
    if (!tooLong && !tooLarge) return {};
    const std::string time = "take about " + formatDuration(e.seconds) + " on " + std::to_string(e.threads) +
                             (e.threads == 1 ? " thread" : " threads");
    const std::string size = "write about " + formatBytes(e.outputBytes);
    std::string what = "this search would ";
    if (tooLong) what += time + ", over the limit of " + formatDuration(limits.maxSeconds);
    if (tooLong && tooLarge) what += ", and ";
    if (tooLarge) what += size + ", over the limit of " + formatBytes(limits.maxBytes);
    if (!tooLong) what += " (and " + time + ")";
    if (!tooLarge) what += " (and " + size + ")";
    return what + "; narrow the request, split it with --shard K/N (each shard is checked by itself), " +
           "raise the limits with --max-time and --max-size, or give --force";
}

}  // namespace tarn_cli
