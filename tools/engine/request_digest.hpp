// A digest of every value of a request, to recognise the same request again
// (resume, shards).
#pragma once

#include <string>

#include "common/timecalc_args.hpp"

namespace tarn_engine {

// Sixteen hexadecimal digits over all 55 values, in timecalc's order, and
// the program's version: a resume under another version starts no mix of
// two outputs.
std::string requestDigest(const tarn_tools::TimecalcArgs& args);

}  // namespace tarn_engine
