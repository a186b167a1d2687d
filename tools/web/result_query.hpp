// A page of a results table sorted and filtered over the whole file: a
// scan of the key columns that the sort and the filters name, keeping only
// the rows of the page (a bounded heap), so memory stays small whatever the
// size of the file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "web/result_index.hpp"

namespace tarn_web {

struct KeyFilter {
    std::size_t key = 0;
    uint64_t min = 0, max = UINT64_MAX;  // inclusive
};

struct ResultQuery {
    std::optional<std::size_t> sortKey;
    bool descending = false;
    bool sortAsText = false;  // the key is a dictionary id, ordered by its text
    std::vector<KeyFilter> filters;
    uint64_t offset = 0, limit = 100;
};

// Sorted pages reach this deep (offset + limit); the far end of a sort is
// the start of the opposite order.
inline constexpr uint64_t kMaxSortedDepth = 1'000'000;
inline constexpr uint64_t kMaxPageRows = 1000;

struct ResultPage {
    uint64_t rows = 0;     // indexed rows the query ran over
    uint64_t matches = 0;  // rows passing the filters
    std::vector<uint64_t> rowIds;  // the page, in order
};

// Visits the rows that pass `filters` among the first `rows`, in file order,
// a scan chunk at a time: visit(first, count, passing) gets the rows of
// [first, first + count) that pass, and returns false to stop. Returns the
// rows that passed.
using MatchVisitor = std::function<bool(uint64_t first, uint64_t count, const std::vector<uint64_t>& passing)>;
uint64_t scanMatches(const ResultIndex& index, const std::vector<KeyFilter>& filters, uint64_t rows,
                     const MatchVisitor& visit);

// The counts behind the plots over the rows that pass `filters`.
ResultCounts countMatches(const ResultIndex& index, const std::vector<KeyFilter>& filters);

// Throws std::invalid_argument for a page past kMaxSortedDepth or too long.
ResultPage runQuery(const ResultIndex& index, const ResultQuery& query);

}  // namespace tarn_web
