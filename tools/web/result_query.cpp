/*
 * Answers one page request by walking the key files in blocks over a row count fixed at the start.
 * Without a sort, passing rows go to the page in file order; with one, a heap keeps the first
 * offset + limit rows and the page is cut from its end. Matches are counted over the whole scan
 * either way.
 */
#include "web/result_query.hpp"

#include <algorithm>
#include <queue>
#include <stdexcept>

namespace tarn_web {
namespace {

// Each key column in use holds one block in memory: 65,536 keys, or 512 KiB.
constexpr uint64_t kScanRows = 1 << 16;

struct Ranked {
    uint64_t key, row;
};

}  // namespace

ResultPage runQuery(const ResultIndex& index, const ResultQuery& q) {
    if (q.limit > kMaxPageRows) throw std::invalid_argument("a page holds at most 1000 rows");
    const bool sorted = q.sortKey.has_value();
    const uint64_t depth = q.offset + q.limit;
    if (sorted && depth > kMaxSortedDepth)
        throw std::invalid_argument("a sorted table pages 1,000,000 rows deep: sort the other way for its end");
    ResultPage page;
    // Read once, before the ranks, so that lines indexed meanwhile do not shift the page and text
    // ids in these rows have a rank.
    page.rows = index.progress().rows;
    if (!sorted && q.filters.empty()) {  // the page of the file itself: no scan
        page.matches = page.rows;
        for (uint64_t r = q.offset; r < page.rows && r < depth; ++r) page.rowIds.push_back(r);
        return page;
    }
    const std::vector<uint64_t> ranks = sorted && q.sortAsText ? index.textRanks() : std::vector<uint64_t>{};
    // A key without a rank, such as a missing field, comes last ascending and first descending.
    auto rankOf = [&](uint64_t key) { return q.sortAsText ? (key < ranks.size() ? ranks[key] : UINT64_MAX) : key; };
    // Walk order breaks ties; `before(a, b)`: a comes first on the page.
    auto before = [&](const Ranked& a, const Ranked& b) {
        if (a.key != b.key) return q.descending ? a.key > b.key : a.key < b.key;
        return a.row < b.row;
    };
    std::priority_queue<Ranked, std::vector<Ranked>, decltype(before)> kept(before);  // the last on top

    std::vector<std::vector<uint64_t>> filterKeys(q.filters.size());
    std::vector<uint64_t> sortKeys;
    for (uint64_t first = 0; first < page.rows; first += kScanRows) {
        const uint64_t count = std::min(kScanRows, page.rows - first);
        for (std::size_t f = 0; f < q.filters.size(); ++f) index.readKeys(q.filters[f].key, first, count, filterKeys[f]);
        if (sorted) index.readKeys(*q.sortKey, first, count, sortKeys);
        for (uint64_t i = 0; i < count; ++i) {
            bool pass = true;
            for (std::size_t f = 0; f < q.filters.size() && pass; ++f)
                pass = filterKeys[f][i] >= q.filters[f].min && filterKeys[f][i] <= q.filters[f].max;
            if (!pass) continue;
            ++page.matches;
            if (!sorted) {
                // The current row is already counted: with offset 2, the third match is the first
                // one kept.
                if (page.matches > q.offset && page.rowIds.size() < q.limit) page.rowIds.push_back(first + i);
                continue;
            }
            const Ranked r{rankOf(sortKeys[i]), first + i};
            // Offset 200 and limit 100 keep 300 rows. The depth test below avoids top() on an
            // empty heap.
            if (kept.size() < depth) {
                kept.push(r);
            } else if (depth > 0 && before(r, kept.top())) {
                kept.pop();
                kept.push(r);
            }
        }
    }
    if (sorted) {
        std::vector<Ranked> all;
        all.reserve(kept.size());
        for (; !kept.empty(); kept.pop()) all.push_back(kept.top());
        // The heap gives up its rows last first.
        std::reverse(all.begin(), all.end());
        for (uint64_t i = q.offset; i < all.size(); ++i) page.rowIds.push_back(all[i].row);
    }
    return page;
}

}  // namespace tarn_web
