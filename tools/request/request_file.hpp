// Request files: a search described by readable TOML fields (docs/requests.md)
// or by timecalc's parameter names in JSON, read and checked before any work.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/timecalc_args.hpp"

namespace tarn_request {

// The request path that reads standard input.
inline constexpr std::string_view kStandardInput = "-";
// The request as messages name it: the path, or "standard input".
inline std::string requestDisplayName(const std::string& path) {
    return path == kStandardInput ? "standard input" : path;
}

// The most bytes a request file may hold: a real request is a few KB, so a
// larger file is not one and is refused before it is parsed.
inline constexpr std::size_t kRequestFileLimit = 1 << 20;

// Reads a request file and checks it before any work. The format is chosen by
// the extension: ".toml" uses the readable names of docs/requests.md, ".json"
// timecalc's parameter names (as the conformance vectors). The path "-"
// reads standard input, as JSON when it starts with '{' and as TOML
// otherwise; its messages name "standard input". Missing fields take
// the documented defaults. On failure returns false and sets `error` to one
// message that names the file, the field (as the user wrote it), the value and
// what is allowed, e.g.
//   "typical.toml: time.hours = [0, 25]: an hour is 0 to 23"
bool loadRequestFile(const std::string& path, tarn_tools::TimecalcArgs& args, std::string& error);
bool readRequestToml(std::string_view text, tarn_tools::TimecalcArgs& args, std::string& error);  // parse + check
// The checks shared by both formats (the JSON path calls it after parsing).
bool checkRequest(const tarn_tools::TimecalcArgs& args, std::string& error);

struct ExampleRequest {
    std::string_view mode;  // as in `mode = "..."`, or the name of an extra shape
    std::string_view toml;
};
// One commented TOML request per mode ("iv", "iv-pid", "window", "pattern",
// "shuffle", "lcg-iv", "inheritance"), then the extra shapes "window-long"
// and "typical": the same text as examples/<mode>.toml.
std::span<const ExampleRequest> exampleRequests();

}  // namespace tarn_request
