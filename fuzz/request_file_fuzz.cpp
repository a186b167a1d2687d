// libFuzzer target: any bytes as a request file, read as TOML (in memory and
// from a .toml file) and as JSON (from a .json file) through the public
// readers and the checker. No input may crash, hang or leak; every refusal
// carries a message; and what a reader accepts, the checker accepts again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/scratch_directory.hpp"
#include "request/request_file.hpp"

namespace {

void writeFile(const char* name, const uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        tarn_fuzz::finding("cannot write the request file");
}

// A reader's verdict: a refusal has a message, an acceptance passes the
// checker on its own.
void judge(bool accepted, const tarn_tools::TimecalcArgs& args, const std::string& error, const char* reader) {
    if (!accepted) {
        if (error.empty()) tarn_fuzz::finding((std::string(reader) + " refused without a message").c_str());
        return;
    }
    std::string recheck;
    if (!tarn_request::checkRequest(args, recheck))
        tarn_fuzz::finding((std::string(reader) + " accepted a request the checker refuses: " + recheck).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarn_fuzz::enterScratchDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        tarn_tools::TimecalcArgs args;
        std::string error;
        judge(tarn_request::readRequestToml(text, args, error), args, error, "readRequestToml");
    }
    for (const char* name : {"request.toml", "request.json"}) {
        writeFile(name, data, size);
        tarn_tools::TimecalcArgs args;
        std::string error;
        judge(tarn_request::loadRequestFile(name, args, error), args, error, name);
    }
    return 0;
}
