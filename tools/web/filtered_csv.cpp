#include "web/filtered_csv.hpp"

#include "engine/result_reader.hpp"
#include "engine/result_table.hpp"

namespace tarn_web {

void writeFilteredCsv(const ResultIndex& index, const std::vector<KeyFilter>& filters, uint64_t rows, bool english,
                      const std::function<bool(std::string_view)>& write) {
    const std::vector<ResultColumn> columns = index.columns();
    std::vector<std::string> head;
    for (const auto& column : columns) head.push_back(english ? column.english : column.japanese);
    if (!write("\xEF\xBB\xBF" + tarn_engine::csvRecord(head))) return;
    std::vector<std::string> lines;
    scanMatches(index, filters, rows, [&](uint64_t first, uint64_t count, const std::vector<uint64_t>& passing) {
        if (passing.empty()) return true;
        // The chunk's lines in one read: far fewer reads than a line a row.
        index.lines(first, count, lines);
        std::string block;
        for (const uint64_t r : passing) {
            std::vector<std::string> fields = tarn_engine::decodedFields(lines[r - first]);
            if (english)
                for (std::size_t i = 0; i < fields.size() && i < columns.size(); ++i)
                    fields[i] = columns[i].englishCell(fields[i]);
            block += tarn_engine::csvRecord(fields);
        }
        return write(block);
    });
}

}  // namespace tarn_web
