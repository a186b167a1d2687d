// The request model as the page sees it: the examples, a TOML request
// checked by the checker of `tarn check` with its estimate, and a TOML
// request as plain values for the form.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tarn_web {

// The limits a search is checked against before Start (as tarn search's
// defaults: a day of work, 10 GB of output); Start may go over them only
// when the user says so.
struct JobLimits {
    double maxSeconds = 86400;
    double maxBytes = 10e9;
};

// [{"mode": "iv", "toml": "..."}, ...] in the order of `tarn example`.
nlohmann::json examplesJson();

// {"ok": true, "mode": ..., "size": {...}, "estimate": {...}, "over": [...]}
// or {"ok": false, "field": "time.hours", "message": "..."}; the field is
// the one the message names ("" when it names none).
nlohmann::json checkRequestText(const std::string& toml, int threads, const JobLimits& limits, int sampleMs);

// The field of a check message: the dotted name it starts with.
std::string fieldOfMessage(const std::string& message);

// The TOML text as a JSON object of its tables and values (dates as
// "YYYY-MM-DD"); a parse error as {"error": "..."}.
nlohmann::json tomlValues(const std::string& toml);

}  // namespace tarn_web
