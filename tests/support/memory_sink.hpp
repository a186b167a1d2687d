// A line sink that keeps the flushed lines in memory, for driver and mode
// tests that need no file.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "search/caller_cells.hpp"
#include "modes/mode_search.hpp"
#include "search/line_sink.hpp"
#include "search/line_store.hpp"

namespace tarn::testing {

class MemorySink final : public LineSink {
public:
    bool open = true;
    std::vector<std::string> lines;
    std::vector<std::size_t> flushSizes;  // lines per flush, in order

    bool isOpen() const override { return open; }
    void writeLines(const LineStore& store, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) lines.emplace_back(store.line(i));
        flushSizes.push_back(count);
    }
};

struct Cells {
    int32_t progress = 0, count = -7, cont = 1, year = -7, month = -7, day = -7;
    CallerCells view() { return CallerCells(&progress, &count, &cont, &year, &month, &day); }
};

// A one-day, one-second, one-Timer0 request with every IV bound open.
inline SearchRequest smallRequest() {
    SearchRequest r;
    r.dateRange = {13, 1, 2, 13, 1, 2};
    r.timeRange = {15, 4, 5, 15, 4, 5};
    r.timer0Min = r.timer0Max = 0xC79;
    r.message.word5High = 0x60;
    r.message.word6 = 0x1234;
    r.message.word7 = 0x56789ABC;
    r.ivBounds = {31, 31, 31, 31, 31, 31, 0, 0, 0, 0, 0, 0};
    r.hiddenPowerType = -1;
    return r;
}

// The comma-separated fields of a record line.
inline std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream s(line);
    for (std::string f; std::getline(s, f, ',');) out.push_back(f);
    return out;
}

// Runs the search into memory and returns the lines.
inline std::vector<std::string> searchLines(const SearchRequest& r) {
    MemorySink sink;
    Cells cells;
    runModeSearch(r, cells.view(), sink);
    return sink.lines;
}

}  // namespace tarn::testing
