// The request model as the page sees it: the examples, a TOML request
// checked by the checker of `tarn check` with its estimate, and a TOML
// request as plain values for the form.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/size_limits.hpp"

namespace tarn_web {


// [{"mode": "iv", "toml": "..."}, ...] in the order of `tarn example`.
nlohmann::json examplesJson();

// The request checked against `limits` (tarn search's defaults: a day of
// work, 10 GB of output; Start goes over them only when the user says so):
// {"ok": true, "mode": ..., "size": {...}, "estimate": {...}, "over": [...]}
// or the refusal of refusalJson.
nlohmann::json checkRequestText(const std::string& toml, int threads, const tarn_engine::SizeLimits& limits, int sampleMs);

// A refusal of the request reader split for the form: the field it is
// about, the message without the "line N: " of a parse error (the form's
// TOML is no text the user wrote; an import names the line apart), and
// that line (0 when none).
struct RequestMessage {
    std::string field;  // "time.hours", a section "time", "mode", or ""
    std::string text;
    std::size_t line = 0;
};
// The field is the dotted name the message starts with or, for a misspelt
// one, the known name its "did you mean" suggests.
RequestMessage splitRequestMessage(const std::string& message);

// {"ok": false, "field", "message" (as `tarn check` prints it),
// "fieldMessage", "line" (parse errors only)}.
nlohmann::json refusalJson(const std::string& error);

// A TOML request to fill the form: read and checked as `tarn check` does,
// {"ok": true, "mode", "values": {tables of values, dates "YYYY-MM-DD"}},
// or the refusal of refusalJson.
nlohmann::json importRequestText(const std::string& toml);

// The TOML text as a JSON object of its tables and values; a parse error
// as {"error": "..."}.
nlohmann::json tomlValues(const std::string& toml);

}  // namespace tarn_web
