// Temporary: request files as JSON only, until the request-file reader of
// tools/common arrives. Same interface.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/timecalc_args.hpp"

namespace tarn_tools {

bool loadRequestFile(const std::string& path, TimecalcArgs& args, std::string& error);

struct ExampleRequest {
    std::string_view mode;
    std::string_view toml;
};
std::span<const ExampleRequest> exampleRequests();

}  // namespace tarn_tools
