// The side files of a job's results table, built in the background on first
// use: one file of 64-bit keys per column (plus the line offsets, the date
// and the time of day), so that a sort or a filter reads only the columns it
// needs, and the counts behind the plots. The builder follows the result
// file as the search writes it, up to the last checkpoint of its journal:
// bytes a stop or a resume may cut away are never indexed.
#pragma once

#include <array>
#include <cstdio>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "web/job_store.hpp"
#include "web/result_columns.hpp"

namespace tarn_web {

// Key columns besides the result columns, numbered after them.
enum class ExtraKey { Offset, Date, Time };

struct IndexProgress {
    uint64_t indexedBytes = 0;  // of the result file, header included
    uint64_t stableBytes = 0;   // the last checkpoint of the journal
    uint64_t fileBytes = 0;
    uint64_t rows = 0;
    bool complete = false;  // the search is finished and every line indexed
};

// The counts behind the plots, over the indexed lines.
struct ResultCounts {
    std::map<uint64_t, uint64_t> perDay;  // yyyymmdd
    std::array<uint64_t, 24> perHour{};
    std::map<uint64_t, uint64_t> perTimer0;
    std::map<std::string, uint64_t> perKeys;
    // Per distribution column: value (as printed) to count; at most
    // kMaxDistinct values each, the rest counted under "other".
    std::map<int, std::map<std::string, uint64_t>> values;
};
inline constexpr std::size_t kMaxDistinct = 256;

class ResultIndex {
public:
    ResultIndex(JobPaths paths);
    ~ResultIndex();  // stops the builder
    ResultIndex(const ResultIndex&) = delete;
    ResultIndex& operator=(const ResultIndex&) = delete;

    IndexProgress progress() const;
    std::vector<ResultColumn> columns() const;  // empty until the header is read
    ResultCounts counts() const;

    // Row access for queries, over the first `rows` rows of a snapshot.
    std::size_t keyOf(ExtraKey key) const;
    // Reads keys [first, first + count) of key column `key` into `out`.
    void readKeys(std::size_t key, uint64_t first, uint64_t count, std::vector<uint64_t>& out) const;
    // The raw Shift-JIS line of a row (without its line end).
    std::string line(uint64_t row) const;
    // The lines of rows [first, first + count) that are indexed, in one read.
    void lines(uint64_t first, uint64_t count, std::vector<std::string>& out) const;
    // Text columns hold dictionary ids; these map ids to text and order.
    std::string text(uint64_t id) const;
    std::optional<uint64_t> textId(const std::string& text) const;
    std::vector<uint64_t> textRanks() const;  // rank by text order, by id
    // A key of result column `column` as the plots print it ("?" for a
    // field not of its column's kind).
    std::string printedKey(std::size_t column, uint64_t key) const;

private:
    std::string printedLocked(std::size_t column, uint64_t key) const;
    void build();
    bool step();  // indexes what is new; false when nothing was
    void indexLine(const std::string& line, uint64_t offset);
    void reset();
    // index/state.json: how far the key files go and the counts up to there,
    // so that a later start of the server goes on from where this one got.
    bool loadState();
    void saveState();
    void openWriters(std::ios::openmode mode);  // app or trunc
    std::filesystem::path keyFile(std::size_t key) const;

    JobPaths paths_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool closing_ = false;
    IndexProgress progress_;
    std::vector<ResultColumn> columns_;
    ResultCounts counts_;
    std::vector<std::string> texts_;
    std::map<std::string, uint64_t> textIds_;
    // The plots' counts by key (dictionary ids for text), turned into
    // printed values by counts().
    std::map<int, std::map<uint64_t, uint64_t>> valueCounts_;
    std::map<uint64_t, uint64_t> keysCounts_;
    std::string digest_;  // of the request whose file is indexed
    std::vector<std::ofstream> writers_;  // one a key, in binary
    std::vector<std::vector<uint64_t>> pending_;
    std::thread builder_;
};

}  // namespace tarn_web
