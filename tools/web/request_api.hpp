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
// or {"ok": false, "field": "time.hours", "message": "..."}; the field is
// the one the message names ("" when it names none).
nlohmann::json checkRequestText(const std::string& toml, int threads, const tarn_cli::SizeLimits& limits, int sampleMs);

// The field of a check message: the dotted name it starts with.
std::string fieldOfMessage(const std::string& message);

// The TOML text as a JSON object of its tables and values (dates as
// "YYYY-MM-DD"); a parse error as {"error": "..."}.
nlohmann::json tomlValues(const std::string& toml);

}  // namespace tarn_web
