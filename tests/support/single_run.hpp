// The bytes of one uninterrupted search on the calling thread, header
// first: the reference every other way of running must match byte for byte.
#pragma once

#include <cstdint>
#include <string>

#include "modes/mode_search.hpp"
#include "search/caller_cells.hpp"
#include "search/line_sink.hpp"
#include "search/line_store.hpp"
#include "search/request.hpp"
#include "search/result_file.hpp"

namespace tarn::testing {

inline std::string singleRunBytes(const SearchRequest& request) {
    struct Bytes final : LineSink {
        std::string text;
        bool isOpen() const override { return true; }
        void writeLines(const LineStore& store, std::size_t count) override {
            for (std::size_t i = 0; i < count; ++i) text.append(store.line(i)).append("\r\n");
        }
    } sink;
    sink.text = headerText(request) + "\r\n";
    int32_t cells[6] = {0, 0, 1, 0, 0, 0};
    runModeSearch(request, CallerCells(&cells[0], &cells[1], &cells[2], &cells[3], &cells[4], &cells[5]), sink);
    return sink.text;
}

}  // namespace tarn::testing
