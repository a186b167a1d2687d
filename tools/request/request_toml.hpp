// The readable TOML form of a request (docs/requests.md). readRequestToml
// itself is declared in request_file.hpp; the mode and key names are those of
// the table of fields.
#pragma once

#include <string_view>

#include "common/timecalc_args.hpp"
#include "request/request_fields.hpp"

namespace tarn_request {

// The mode name of a request that passed checkRequest, as `mode = "..."`
// writes it.
std::string_view requestModeName(const tarn_tools::TimecalcArgs& args);

}  // namespace tarn_request
