// The rows of a results table that pass its filters as CSV, as result.csv
// writes them: a byte order mark, the header, then the lines in file order,
// UTF-8, CR LF, fields quoted where they need it.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "web/result_query.hpp"

namespace tarn_web {

// Writes the CSV of the first `rows` rows of `index` that pass `filters`
// through `write`, a block at a time; stops when `write` returns false.
// With `english`, the column names and cells of `tarn show --english`.
void writeFilteredCsv(const ResultIndex& index, const std::vector<KeyFilter>& filters, uint64_t rows, bool english,
                      const std::function<bool(std::string_view)>& write);

}  // namespace tarn_web
