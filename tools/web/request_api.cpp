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
#include "request/request_toml.hpp"
#include "search/request_decode.hpp"

namespace tarn_web {
using nlohmann::json;
using tarn_request::findRequestField;
using tarn_request::findRequestSection;

json examplesJson() {
    json list = json::array();
    for (const auto& e : tarn_request::exampleRequests())
        list.push_back({{"mode", std::string(e.mode)}, {"toml", std::string(e.toml)}});
    return list;
}

namespace {

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// The dotted name at the start of `text`: "time.hours = ...", "time.hours: ..."
// or "[ivs] ...".
std::string leadingName(std::string_view text) {
    if (text.size() > 1 && text[0] == '[') {
        const std::size_t close = text.find(']');
        return close == std::string_view::npos ? "" : std::string(text.substr(1, close - 1));
    }
    std::size_t end = 0;
    while (end < text.size() && isNameChar(text[end])) ++end;
    if (end == 0 || end >= text.size() || (text[end] != ' ' && text[end] != ':')) return "";
    return std::string(text.substr(0, end));
}

// Whether the form has a place for `name`: a field "section.name", a
// top-level field, or a section.
bool isKnownName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return findRequestField("", name) != nullptr || findRequestSection(name) != nullptr;
    return findRequestField(std::string_view(name).substr(0, dot), std::string_view(name).substr(dot + 1)) != nullptr;
}

// The name a "did you mean X?" or "did you mean [X]?" suggests.
std::string suggestedName(const std::string& message) {
    const std::string marker = "did you mean ";
    const std::size_t at = message.find(marker);
    if (at == std::string::npos) return "";
    std::string_view rest = std::string_view(message).substr(at + marker.size());
    if (!rest.empty() && rest.front() == '[') rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && isNameChar(rest[end])) ++end;
    return std::string(rest.substr(0, end));
}

}  // namespace

RequestMessage splitRequestMessage(const std::string& message) {
    RequestMessage m{"", message, 0};
    // A parse error starts "line N: ": the rest names the field of that line.
    if (message.rfind("line ", 0) == 0) {
        std::size_t end = 5, line = 0;
        while (end < message.size() && message[end] >= '0' && message[end] <= '9')
            line = line * 10 + static_cast<std::size_t>(message[end++] - '0');
        if (end > 5 && message.compare(end, 2, ": ") == 0) {
            m.line = line;
            m.text = message.substr(end + 2);
        }
    }
    m.field = leadingName(m.text);
    // A misspelt name has no place in the form; the name it suggests has.
    if (!isKnownName(m.field)) {
        const std::string near = suggestedName(m.text);
        if (isKnownName(near)) m.field = near;
    }
    return m;
}

json refusalJson(const std::string& error) {
    const RequestMessage m = splitRequestMessage(error);
    json out = {{"ok", false}, {"field", m.field}, {"message", error}, {"fieldMessage", m.text}};
    if (m.line) out["line"] = m.line;
    return out;
}

json checkRequestText(const std::string& toml, int threads, const tarn_engine::SizeLimits& limits, int sampleMs) {
    tarn_tools::TimecalcArgs args;
    std::string error;
    if (!tarn_request::readRequestToml(toml, args, error))
        return refusalJson(error);
    const tarn::SearchRequest request = tarn::decodeRequest(tarn_tools::rawArguments(args));
    const tarn_engine::WorkUnits units(request);
    // One estimate at a time: each runs on every thread, and pages that
    // check as the user types must not pile them up (nor slow a running job
    // by more than one).
    static std::mutex oneAtATime;
    std::unique_lock lock(oneAtATime);
    const tarn_engine::Estimate e = tarn_engine::estimateSearch(units, tarn_engine::UnitRange{0, units.count()}, threads,
                                                          std::chrono::milliseconds(sampleMs));
    lock.unlock();
    std::string mode = "iv";
    try {
        mode = toml::parse(toml)["mode"].value_or(std::string("iv"));
    } catch (const std::exception&) {
    }
    json over = json::array();
    if (e.seconds > limits.maxSeconds)
        over.push_back("takes about " + tarn_engine::formatDuration(e.seconds) + ", over the limit of " +
                       tarn_engine::formatDuration(limits.maxSeconds));
    if (e.outputBytes > limits.maxBytes)
        over.push_back("writes about " + tarn_engine::formatBytes(e.outputBytes) + ", over the limit of " +
                       tarn_engine::formatBytes(limits.maxBytes));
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
               std::string(e.exact ? "" : "about ") + tarn_engine::formatCount(static_cast<uint64_t>(e.lines + 0.5)) +
                   " lines, " + tarn_engine::formatBytes(e.outputBytes) + ", " + tarn_engine::formatDuration(e.seconds) +
                   " on " + std::to_string(e.threads) + (e.threads == 1 ? " thread" : " threads")}}},
            {"over", over},
            {"limits",
             {{"seconds", limits.maxSeconds},
              {"bytes", limits.maxBytes},
              {"text", tarn_engine::formatDuration(limits.maxSeconds) + " of work, " +
                           tarn_engine::formatBytes(limits.maxBytes) + " of output"}}}};
}

json importRequestText(const std::string& toml) {
    tarn_tools::TimecalcArgs args;
    std::string error;
    if (!tarn_request::readRequestToml(toml, args, error)) return refusalJson(error);
    // Checked: every table and value in it is one the form has a field for.
    json values = tomlValues(toml);
    return {{"ok", true}, {"mode", std::string(tarn_request::requestModeName(args))}, {"values", values}};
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
