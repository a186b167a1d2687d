// tarn-search REQUEST.json [--out FILE] [--utf8] [--quiet]
//
// The command-line front end: runs one search described by a JSON object of
// parameter names (those of timecalc; missing ones take the defaults of
// TimecalcArgs), shows progress on stderr and writes the lines to FILE
// (default result.txt) exactly as the library's entry point does, or with
// --utf8 prints them decoded to standard output. Ctrl-C stops the search
// after the current key combination, so no line of a finished combination
// is lost.
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "common/request_json.hpp"
#include "common/shift_jis.hpp"
#include "core_bridge/raw_arguments.hpp"
#include "modes/mode_search.hpp"
#include "search/line_store.hpp"
#include "search/request_decode.hpp"
#include "search/result_file.hpp"

namespace {

using tarn_tools::TimecalcArgs;

std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int) { interrupted.store(true); }

// Lines decoded to UTF-8 on standard output, header first.
class Utf8Output final : public tarn::LineSink {
public:
    explicit Utf8Output(const std::string& header) { print(header); }
    bool isOpen() const override { return true; }
    void writeLines(const tarn::LineStore& store, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) print(std::string(store.line(i)));
        std::cout.flush();
    }

private:
    static void print(const std::string& line) { std::cout << tarn_tools::shiftJisToUtf8(line) << '\n'; }
};

int usage() {
    std::cerr << "usage: tarn-search REQUEST.json [--out FILE] [--utf8] [--quiet]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string requestPath = argv[1], outPath = tarn::kResultFileName;
    bool utf8 = false, quiet = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc)
            outPath = argv[++i];
        else if (arg == "--utf8")
            utf8 = true;
        else if (arg == "--quiet")
            quiet = true;
        else
            return usage();
    }

    std::ifstream in(requestPath);
    if (!in) {
        std::cerr << "tarn-search: cannot read " << requestPath << "\n";
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    TimecalcArgs args;
    std::string error;
    if (!tarn_tools::readRequestJson(text.str(), args, error)) {
        std::cerr << "tarn-search: " << requestPath << ": " << error << "\n";
        return 2;
    }

    try {
        const tarn::SearchRequest request = tarn::decodeRequest(tarn_tools::rawArguments(args));
        auto& c = args.cells;
        c.continueFlag = 1;
        const tarn::CallerCells cells(&c.progressOut, &c.resultCountOut, &c.continueFlag, &c.yearOut, &c.monthOut,
                                      &c.dayOut);
        std::signal(SIGINT, onInterrupt);

        std::atomic<bool> done{false};
        std::thread watcher([&] {
            while (!done.load(std::memory_order_acquire)) {
                if (interrupted.load()) std::atomic_ref<int32_t>(c.continueFlag).store(0, std::memory_order_release);
                if (std::atomic_ref<int32_t>(c.progressOut).exchange(0, std::memory_order_acquire) != 0 && !quiet)
                    std::cerr << "\r20" << std::atomic_ref<int32_t>(c.yearOut).load(std::memory_order_relaxed) << "-"
                              << std::atomic_ref<int32_t>(c.monthOut).load(std::memory_order_relaxed) << "-"
                              << std::atomic_ref<int32_t>(c.dayOut).load(std::memory_order_relaxed) << ": "
                              << std::atomic_ref<int32_t>(c.resultCountOut).load(std::memory_order_relaxed)
                              << " lines   " << std::flush;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });

        int status = 0;
        if (utf8) {
            Utf8Output out(tarn::headerText(request));
            tarn::runModeSearch(request, cells, out);
        } else {
            tarn::ResultFile out(outPath.c_str());
            if (!out.isOpen()) {
                std::cerr << "tarn-search: cannot open " << outPath << " for exclusive writing\n";
                status = 1;
            }
            out.writeLine(tarn::headerText(request));
            if (status == 0) tarn::runModeSearch(request, cells, out);
        }
        done.store(true, std::memory_order_release);
        watcher.join();
        if (!quiet) std::cerr << (interrupted.load() ? "\nstopped\n" : "\ndone\n");
        return interrupted.load() ? 130 : status;
    } catch (const std::exception& e) {
        std::cerr << "tarn-search: " << e.what() << "\n";
        return 1;
    }
}
