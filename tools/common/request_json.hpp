// Requests as JSON objects of parameter names, as the conformance vectors
// write them.
#pragma once

#include <string>

#include "common/timecalc_args.hpp"

namespace tarn_tools {

// Sets every parameter the object names; false with `error` for text that
// is not such an object, an unknown name or a value of the wrong shape.
bool readRequestJson(const std::string& text, TimecalcArgs& args, std::string& error);

}  // namespace tarn_tools
