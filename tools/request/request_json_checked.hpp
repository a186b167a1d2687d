// Requests as JSON objects of timecalc's parameter names, read strictly for
// the front end: every value a whole 32-bit integer (keyRules bytes 0 to
// 255), every array of its parameter's length, no unknown name. The
// conformance tool keeps the permissive readRequestJson.
#pragma once

#include <string>

#include "common/timecalc_args.hpp"

namespace tarn_request {

// Parses and checks (checkRequest); false with one message naming the
// parameter on failure. dateRange, timer0Min and timer0Max must be given. The six cells may be given, as the conformance
// vectors do, and are ignored: the front end owns them.
bool readRequestJsonChecked(const std::string& text, tarn_tools::TimecalcArgs& args, std::string& error);

}  // namespace tarn_request
