#include "request/request_file.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "common/utf16_text.hpp"
#include "common/utf8_path.hpp"
#include "request/request_json_checked.hpp"
#include "request/request_text.hpp"

namespace tarn_request {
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

// A request read from standard input has no extension: a JSON object starts
// with '{', which no TOML request can.
bool looksLikeJson(std::string_view text) {
    text = withoutUtf8Bom(text);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '{';
}

// "1,048,576"
std::string withThousands(std::uintmax_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string tooLarge(const std::string& name, const std::string& size) {
    return name + ": " + size + " bytes, larger than any request (a request file is a few KB; at most " +
           withThousands(kRequestFileLimit) + " bytes, 1 MB, are read)";
}

// Reads at most kRequestFileLimit + 1 bytes, so that a stream of any length
// (standard input, a FIFO, a device) is refused without being held.
bool readBounded(std::istream& in, std::string& text) {
    text.clear();
    char block[65536];
    while (text.size() <= kRequestFileLimit) {
        in.read(block, sizeof block);
        const auto got = std::min(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)), sizeof block);
        text.append(block, got);
        if (!in) break;
    }
    return !in.bad();
}

}  // namespace

bool loadRequestFile(const std::string& path, tarn_tools::TimecalcArgs& args, std::string& error) {
    const bool standardInput = path == kStandardInput;
    const std::string name = requestDisplayName(path);
    std::string text;
    bool json = false;
    if (standardInput) {
        if (!readBounded(std::cin, text)) {
            error = name + ": cannot read: " + std::strerror(errno);
            return false;
        }
        json = looksLikeJson(text);
    } else {
        const std::string ext = lowerExtension(path);
        if (ext != ".toml" && ext != ".json") {
            error = path + ": a request file ends in .toml (the readable form; `tarn example MODE` prints one) or .json (timecalc's parameter names); "
                           "- reads one from standard input";
            return false;
        }
        json = ext == ".json";
        std::error_code ec;
        if (std::filesystem::is_directory(tarn_tools::utf8Path(path), ec)) {
            error = path + ": is a directory, not a request file";
            return false;
        }
        // A regular file is measured before it is read.
        const std::uintmax_t size = std::filesystem::file_size(tarn_tools::utf8Path(path), ec);
        if (!ec && size > kRequestFileLimit) {
            error = tooLarge(name, withThousands(size));
            return false;
        }
        std::ifstream in(tarn_tools::utf8Path(path), std::ios::binary);
        if (!in || !readBounded(in, text)) {
            error = path + ": cannot read: " + std::strerror(errno);
            return false;
        }
    }
    if (text.size() > kRequestFileLimit) {
        error = tooLarge(name, "more than " + withThousands(kRequestFileLimit));
        return false;
    }
    // A file in UTF-16 (Windows PowerShell's ">", Notepad's UTF-16) is
    // read as the text it holds; the parsers take UTF-8 only.
    if (!tarn_tools::utf8FromUtf16File(text, error)) {
        error = name + ": " + error;
        return false;
    }
    if (standardInput) json = looksLikeJson(text);
    tarn_tools::TimecalcArgs read;
    const bool ok = json ? readRequestJsonChecked(text, read, error) : readRequestToml(text, read, error);
    if (!ok) {
        error = name + ": " + error;
        return false;
    }
    // The cells belong to the run, not to the request.
    read.cells = tarn_tools::TimecalcArgs::Cells{};
    args = read;
    return true;
}

}  // namespace tarn_request
