/*
 * Answers table pages and plot counts by walking the key files of the index block by block.
 * scanMatches() is the shared walk: it applies the filters and hands each block's passing rows to
 * a visitor, which reads only the further key columns it needs. runQuery() collects row ids with
 * it, countMatches() tallies. Both take the row count once at the start, so rows indexed during
 * the walk are left out.
 */
#include "web/result_query.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <queue>
#include <stdexcept>

namespace tarn_web {
namespace {

// Rows are read in blocks of 65,536, which is 512 KiB for each key column in memory.
constexpr uint64_t kScanRows = 1 << 16;

struct Ranked {
    uint64_t key, row;
};

}  // namespace

// A row passes when each filter's key lies in [min, max], both ends included; with no filters
// every row passes. The visitor is called for blocks without a match too, and when it returns
// false the walk stops and the result counts only the blocks seen.
uint64_t scanMatches(const ResultIndex& index, const std::vector<KeyFilter>& filters, uint64_t rows,
                     const MatchVisitor& visit) {
    uint64_t matches = 0;
    std::vector<std::vector<uint64_t>> filterKeys(filters.size());
    std::vector<uint64_t> passing;
    for (uint64_t first = 0; first < rows; first += kScanRows) {
        const uint64_t count = std::min(kScanRows, rows - first);
        for (std::size_t f = 0; f < filters.size(); ++f) index.readKeys(filters[f].key, first, count, filterKeys[f]);
        passing.clear();
        for (uint64_t i = 0; i < count; ++i) {
            bool pass = true;
            for (std::size_t f = 0; f < filters.size() && pass; ++f)
                pass = filterKeys[f][i] >= filters[f].min && filterKeys[f][i] <= filters[f].max;
            if (pass) passing.push_back(first + i);
        }
        matches += passing.size();
        if (!visit(first, count, passing)) break;
    }
    return matches;
}

ResultPage runQuery(const ResultIndex& index, const ResultQuery& q) {
    if (q.limit > kMaxPageRows) throw std::invalid_argument("a page holds at most 1000 rows");
    const bool sorted = q.sortKey.has_value();
    // Rows before the page must be ranked as well: offset 20 and limit 10 need the best 30. The
    // limit on depth bounds the memory of a sorted query.
    const uint64_t depth = q.offset + q.limit;
    if (sorted && depth > kMaxSortedDepth)
        throw std::invalid_argument("a sorted table pages 1,000,000 rows deep: sort the other way for its end");
    ResultPage page;
    page.rows = index.progress().rows;
    if (!sorted && q.filters.empty()) {  // the page of the file itself: no scan
        page.matches = page.rows;
        for (uint64_t r = q.offset; r < page.rows && r < depth; ++r) page.rowIds.push_back(r);
        return page;
    }
    const std::vector<uint64_t> ranks = sorted && q.sortAsText ? index.textRanks() : std::vector<uint64_t>{};
    // Text keys are replaced by their alphabetical rank. kMissing, or an id added after the ranks
    // were taken, lies outside the table and ranks highest: last when ascending, first when
    // descending.
    auto rankOf = [&](uint64_t key) { return q.sortAsText ? (key < ranks.size() ? ranks[key] : UINT64_MAX) : key; };
    // Walk order breaks ties; `before(a, b)`: a comes first on the page.
    auto before = [&](const Ranked& a, const Ranked& b) {
        if (a.key != b.key) return q.descending ? a.key > b.key : a.key < b.key;
        return a.row < b.row;
    };
    // A priority queue keeps on top the element its comparison puts last, here the worst row kept.
    // A better row replaces it, so at most `depth` rows are held however many match.
    std::priority_queue<Ranked, std::vector<Ranked>, decltype(before)> kept(before);  // the last on top

    std::vector<uint64_t> sortKeys;
    uint64_t seen = 0;
    page.matches = scanMatches(index, q.filters, page.rows, [&](uint64_t first, uint64_t count, const std::vector<uint64_t>& passing) {
        if (!sorted) {
            // The scan goes on after the page is full, because page.matches must count every
            // matching row.
            for (const uint64_t row : passing)
                if (++seen > q.offset && page.rowIds.size() < q.limit) page.rowIds.push_back(row);
            return true;
        }
        index.readKeys(*q.sortKey, first, count, sortKeys);
        for (const uint64_t row : passing) {
            const Ranked r{rankOf(sortKeys[row - first]), row};
            if (kept.size() < depth) {
                kept.push(r);
            } else if (depth > 0 && before(r, kept.top())) {
                kept.pop();
                kept.push(r);
            }
        }
        return true;
    });
    if (sorted) {
        std::vector<Ranked> all;
        all.reserve(kept.size());
        // Rows leave the queue worst first, so the list is reversed before the rows ahead of the
        // offset are skipped.
        for (; !kept.empty(); kept.pop()) all.push_back(kept.top());
        std::reverse(all.begin(), all.end());
        for (uint64_t i = q.offset; i < all.size(); ++i) page.rowIds.push_back(all[i].row);
    }
    return page;
}

// Counts the same plots as ResultIndex::counts(), but from the key files and only for the rows
// that pass the filters.
ResultCounts countMatches(const ResultIndex& index, const std::vector<KeyFilter>& filters) {
    const std::vector<ResultColumn> columns = index.columns();
    const std::size_t dateKey = index.keyOf(ExtraKey::Date), timeKey = index.keyOf(ExtraKey::Time);
    constexpr std::size_t kTimer0 = 6;  // the column after the date and the time
    std::vector<std::size_t> counted;   // the distribution columns and the keys column
    std::optional<std::size_t> keysColumn;
    // The keys column joins the list even when it is no distribution column, since perKeys needs
    // it.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].japanese == kKeysColumn) keysColumn = i;
        if (columns[i].distribution || columns[i].japanese == kKeysColumn) counted.push_back(i);
    }
    // Counted by key in hash tables first (a row costs a few lookups, not
    // tree walks), ordered and printed once at the end.
    using Tally = std::unordered_map<uint64_t, uint64_t>;
    Tally perDay, perTimer0;
    std::vector<Tally> tallies(counted.size());
    ResultCounts c;
    std::vector<uint64_t> dates, times, timer0;
    std::vector<std::vector<uint64_t>> keys(counted.size());
    scanMatches(index, filters, index.progress().rows, [&](uint64_t first, uint64_t count, const std::vector<uint64_t>& passing) {
        if (passing.empty()) return true;
        index.readKeys(dateKey, first, count, dates);
        index.readKeys(timeKey, first, count, times);
        if (columns.size() > kTimer0) index.readKeys(kTimer0, first, count, timer0);
        for (std::size_t k = 0; k < counted.size(); ++k) index.readKeys(counted[k], first, count, keys[k]);
        for (const uint64_t row : passing) {
            const uint64_t i = row - first;
            ++perDay[dates[i]];
            // Dividing the packed time by 10000 leaves the hour: 70809 gives 7. The bound protects
            // the array of 24 from times built from unreadable fields.
            if (times[i] / 10000 < 24) ++c.perHour[times[i] / 10000];
            if (columns.size() > kTimer0) ++perTimer0[timer0[i]];
            for (std::size_t k = 0; k < counted.size(); ++k) ++tallies[k][keys[k][i]];
        }
        return true;
    });
    c.perDay.insert(perDay.begin(), perDay.end());
    c.perTimer0.insert(perTimer0.begin(), perTimer0.end());
    // Ordered maps walk the keys upwards, so the values listed by themselves are the lowest 256
    // keys, whatever order the hash tables had.
    std::map<std::size_t, std::map<uint64_t, uint64_t>> byKey;
    for (std::size_t k = 0; k < counted.size(); ++k) byKey[counted[k]].insert(tallies[k].begin(), tallies[k].end());
    for (const auto& [column, counts] : byKey) {
        const bool isKeys = keysColumn == column;
        for (const auto& [key, n] : counts) {
            // printedKey() locks the mutex at each call, so it is used once per distinct key here
            // and not once per row.
            const std::string printed = index.printedKey(column, key);
            if (isKeys) c.perKeys[printed] += n;
            if (!columns[column].distribution) continue;
            auto& values = c.values[static_cast<int>(column)];
            // As the whole file's counts: the values past the first kMaxDistinct count as "other".
            if (values.size() < kMaxDistinct || values.count(printed) != 0) values[printed] += n;
            else values["other"] += n;
        }
    }
    return c;
}

}  // namespace tarn_web
