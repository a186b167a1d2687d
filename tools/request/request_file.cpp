#include "request/request_file.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/utf16_text.hpp"
#include "common/utf8_path.hpp"
#include "request/request_json_checked.hpp"

namespace tarn_tools {
namespace {

std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

}  // namespace

bool loadRequestFile(const std::string& path, TimecalcArgs& args, std::string& error) {
    const std::string ext = lowerExtension(path);
    if (ext != ".toml" && ext != ".json") {
        error = path + ": a request file ends in .toml (docs/requests.md) or .json (timecalc's parameter names)";
        return false;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(utf8Path(path), ec)) {
        error = path + ": is a directory, not a request file";
        return false;
    }
    std::ifstream in(utf8Path(path), std::ios::binary);
    if (!in) {
        error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    std::string utf8 = text.str();
    if (!utf8FromUtf16File(utf8, error)) {
        error = path + ": " + error;
        return false;
    }
    TimecalcArgs read;
    const bool ok = ext == ".toml" ? readRequestToml(utf8, read, error) : readRequestJsonChecked(utf8, read, error);
    if (!ok) {
        error = path + ": " + error;
        return false;
    }
    // The cells belong to the run, not to the request.
    read.cells = TimecalcArgs::Cells{};
    args = read;
    return true;
}

}  // namespace tarn_tools
