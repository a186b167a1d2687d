// tarn-example LIBRARY [--hour]: loads the library as a front end does and
// runs the typical search (no mode flag, 2 January 2013 at 15:04:05, Timer0
// 0xC79 to 0xC7B, IV frames 0 to 5, H and A of 31; with --hour every second
// from 15:00:00 to 15:59:59) on a worker thread while this thread watches the
// progress cells; then shows "result.txt" decoded to UTF-8.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "common/library_loader.hpp"
#include "common/shift_jis.hpp"
#include "common/timecalc_args.hpp"

using namespace tarn_tools;

int main(int argc, char** argv) {
    const bool wholeHour = argc == 3 && std::string(argv[2]) == "--hour";
    if (argc < 2 || (argc == 3 && !wholeHour) || argc > 3) {
        std::cerr << "usage: tarn-example LIBRARY [--hour]\n";
        return 2;
    }
    try {
        TarnLibrary library(argv[1]);

        TimecalcArgs args = TimecalcArgs::typicalSearch();
        if (wholeHour) args.timeRange = {15, 0, 0, 15, 59, 59};
        args.ivBounds = {31, 31, 31, 31, 31, 31, 31, 31, 0, 0, 0, 0};  // H and A of 31
        args.minTimer0Hits = 1;

        std::atomic<bool> done{false};
        std::thread worker([&] {
            args.call(library.timecalc);
            done.store(true, std::memory_order_release);
        });
        // The library sets progressOut to 1 after each report and never clears
        // it: the watcher clears it once it has read the report.
        auto& cells = args.cells;
        auto showReport = [&] {
            if (std::atomic_ref<int32_t>(cells.progressOut).exchange(0, std::memory_order_acquire) == 0) return;
            std::cerr << "searching 20" << std::atomic_ref<int32_t>(cells.yearOut).load(std::memory_order_relaxed)
                      << "-" << std::atomic_ref<int32_t>(cells.monthOut).load(std::memory_order_relaxed) << "-"
                      << std::atomic_ref<int32_t>(cells.dayOut).load(std::memory_order_relaxed) << ", "
                      << std::atomic_ref<int32_t>(cells.resultCountOut).load(std::memory_order_relaxed)
                      << " lines so far\n";
        };
        while (!done.load(std::memory_order_acquire)) {
            showReport();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        worker.join();
        showReport();

        std::ifstream in("result.txt", std::ios::binary);
        if (!in) {
            std::cerr << "tarn-example: no result.txt was written\n";
            return 1;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::cout << shiftJisToUtf8(bytes.str());
        std::cerr << "result.txt: " << std::atomic_ref<int32_t>(cells.resultCountOut).load()
                  << " lines at the last report\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "tarn-example: " << e.what() << "\n";
        return 2;
    }
}
