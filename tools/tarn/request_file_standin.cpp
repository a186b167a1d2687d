#include "request_file_standin.hpp"

#include <fstream>
#include <sstream>

#include "common/request_json.hpp"

namespace tarn_tools {

bool loadRequestFile(const std::string& path, TimecalcArgs& args, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!readRequestJson(text.str(), args, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

std::span<const ExampleRequest> exampleRequests() { return {}; }

}  // namespace tarn_tools
