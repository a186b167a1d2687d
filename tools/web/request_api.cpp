#include "web/request_api.hpp"

#include <chrono>
#include <mutex>
#include <sstream>
#include <toml++/toml.h>

#include "core_bridge/raw_arguments.hpp"
#include "engine/estimate.hpp"
#include "engine/human_units.hpp"
#include "engine/work_units.hpp"
#include "request/request_file.hpp"
#include "search/request_decode.hpp"

namespace tarn_web {
using nlohmann::json;

json examplesJson() {
    json list = json::array();
    for (const auto& e : tarn_tools::exampleRequests())
        list.push_back({{"mode", std::string(e.mode)}, {"toml", std::string(e.toml)}});
    return list;
}

std::string fieldOfMessage(const std::string& message) {
    std::size_t end = 0;
    auto isNameChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.';
    };
    while (end < message.size() && isNameChar(message[end])) ++end;
    // "time.hours = ...", "time.hours: ..." or "[ivs] ..."
    if (end == 0 && message.size() > 1 && message[0] == '[') {
        const std::size_t close = message.find(']');
        return close == std::string::npos ? "" : message.substr(1, close - 1);
    }
    if (end == 0 || end >= message.size() || (message[end] != ' ' && message[end] != ':')) return "";
    return message.substr(0, end);
}

json checkRequestText(const std::string& toml, int threads, const tarn_cli::SizeLimits& limits, int sampleMs) {
    tarn_tools::TimecalcArgs args;
    std::string error;
    if (!tarn_tools::readRequestToml(toml, args, error))
        return {{"ok", false}, {"field", fieldOfMessage(error)}, {"message", error}};
    const tarn::SearchRequest request = tarn::decodeRequest(tarn_tools::rawArguments(args));
    const tarn_cli::WorkUnits units(request);
    // One estimate at a time: each runs on every thread, and pages that
    // check as the user types must not pile them up (nor slow a running job
    // by more than one).
    static std::mutex oneAtATime;
    std::unique_lock lock(oneAtATime);
    const tarn_cli::Estimate e = tarn_cli::estimateSearch(units, tarn_cli::UnitRange{0, units.count()}, threads,
                                                          std::chrono::milliseconds(sampleMs));
    lock.unlock();
    std::string mode = "iv";
    try {
        mode = toml::parse(toml)["mode"].value_or(std::string("iv"));
    } catch (const std::exception&) {
    }
    json over = json::array();
    if (e.seconds > limits.maxSeconds)
        over.push_back("takes about " + tarn_cli::formatDuration(e.seconds) + ", over the limit of " +
                       tarn_cli::formatDuration(limits.maxSeconds));
    if (e.outputBytes > limits.maxBytes)
        over.push_back("writes about " + tarn_cli::formatBytes(e.outputBytes) + ", over the limit of " +
                       tarn_cli::formatBytes(limits.maxBytes));
    const auto& s = e.size;
    return {{"ok", true},
            {"mode", mode},
            {"size",
             {{"days", s.days},
              {"secondsPerDay", s.secondsPerDay},
              {"keyCombinations", s.keyCombinations},
              {"timer0Values", s.timer0Values},
              {"seeds", s.seeds},
              {"units", s.units}}},
            {"estimate",
             {{"exact", e.exact},
              {"threads", e.threads},
              {"lines", e.lines},
              {"seconds", e.seconds},
              {"bytes", e.outputBytes},
              {"seedsPerSecond", e.seedsPerSecond},
              {"text",
               std::string(e.exact ? "" : "about ") + tarn_cli::formatCount(static_cast<uint64_t>(e.lines + 0.5)) +
                   " lines, " + tarn_cli::formatBytes(e.outputBytes) + ", " + tarn_cli::formatDuration(e.seconds) +
                   " on " + std::to_string(e.threads) + (e.threads == 1 ? " thread" : " threads")}}},
            {"over", over},
            {"limits",
             {{"seconds", limits.maxSeconds},
              {"bytes", limits.maxBytes},
              {"text", tarn_cli::formatDuration(limits.maxSeconds) + " of work, " +
                           tarn_cli::formatBytes(limits.maxBytes) + " of output"}}}};
}

json tomlValues(const std::string& toml) {
    try {
        const toml::table table = toml::parse(toml);
        std::ostringstream out;
        out << toml::json_formatter{table};
        return json::parse(out.str());
    } catch (const toml::parse_error& e) {
        return {{"error", std::string(e.description())}};
    } catch (const std::exception& e) {
        return {{"error", e.what()}};
    }
}

}  // namespace tarn_web
