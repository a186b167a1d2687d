#include "web/result_index.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include "engine/journal.hpp"
#include "engine/result_table.hpp"

namespace tarn_web {
namespace fs = std::filesystem;
namespace {

constexpr uint64_t kChunk = 4 << 20;  // bytes read a step
constexpr uint64_t kMissing = UINT64_MAX;  // a field not of its column's kind
constexpr std::string_view kKeysColumn = "キー入力";

// Reads exactly `size` bytes at `offset`, fewer only at the end of the file.
std::string readAt(const fs::path& path, uint64_t offset, uint64_t size) {
    std::string bytes(size, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size - got, static_cast<off_t>(offset + got));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

uint64_t fieldKey(const std::vector<std::string>& f, std::size_t i) {
    if (i >= f.size()) return kMissing;
    return numericKey(ColumnKind::Number, f[i]).value_or(kMissing);
}

}  // namespace

ResultIndex::ResultIndex(JobPaths paths) : paths_(std::move(paths)), builder_([this] { build(); }) {}

ResultIndex::~ResultIndex() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    builder_.join();
    for (std::FILE* f : writers_) std::fclose(f);
}

void ResultIndex::build() {
    try {
        reset();
        for (;;) {
            const bool more = step();
            std::unique_lock lock(mutex_);
            if (closing_ || progress_.complete) return;
            if (!more) wake_.wait_for(lock, std::chrono::milliseconds(300), [&] { return closing_; });
        }
    } catch (const std::exception&) {
        // A side file that cannot be written: the table stays as far as it got.
    }
}

void ResultIndex::reset() {
    std::lock_guard lock(mutex_);
    for (std::FILE* f : writers_) std::fclose(f);
    writers_.clear();
    pending_.clear();
    std::error_code ec;
    fs::remove_all(paths_.index, ec);
    fs::create_directories(paths_.index);
    progress_ = {};
    columns_.clear();
    counts_ = {};
    texts_.clear();
    textIds_.clear();
}

fs::path ResultIndex::keyFile(std::size_t key) const { return paths_.index / ("key-" + std::to_string(key) + ".u64"); }

bool ResultIndex::step() {
    std::optional<tarn_cli::JournalState> journal;
    try {
        journal = tarn_cli::readJournal(paths_.journal.string());
    } catch (const std::exception&) {
        return false;
    }
    std::error_code ec;
    const uint64_t fileBytes = fs::exists(paths_.result, ec) ? fs::file_size(paths_.result, ec) : 0;
    const uint64_t stable = journal ? journal->last.fileLength : 0;
    uint64_t indexed;
    {
        std::lock_guard lock(mutex_);
        progress_.fileBytes = fileBytes;
        progress_.stableBytes = stable;
        indexed = progress_.indexedBytes;
    }
    // A new run of the job (a fresh start writes a new file): start over.
    if (indexed > stable || fileBytes < indexed) {
        reset();
        return true;
    }
    if (indexed == stable) {
        std::lock_guard lock(mutex_);
        progress_.complete = journal && journal->finished;
        return false;
    }
    const std::string bytes = readAt(paths_.result, indexed, std::min(kChunk, stable - indexed));
    const std::size_t end = bytes.rfind("\r\n");
    if (end == std::string::npos) return false;
    const std::size_t used = end + 2;

    std::unique_lock lock(mutex_);
    for (std::size_t start = 0; start < used;) {
        const std::size_t lineEnd = bytes.find("\r\n", start);
        indexLine(bytes.substr(start, lineEnd - start), indexed + start);
        start = lineEnd + 2;
    }
    const uint64_t newRows = pending_.empty() ? 0 : pending_.front().size();
    lock.unlock();
    // The keys reach their files before the rows are counted, so a query
    // reads only keys that are there.
    for (std::size_t k = 0; k < writers_.size(); ++k) {
        auto& keys = pending_[k];
        if (std::fwrite(keys.data(), sizeof(uint64_t), keys.size(), writers_[k]) != keys.size() ||
            std::fflush(writers_[k]) != 0)
            throw std::runtime_error("cannot write " + keyFile(k).string());
        keys.clear();
    }
    lock.lock();
    progress_.rows += newRows;
    progress_.indexedBytes = indexed + used;
    return true;
}

void ResultIndex::indexLine(const std::string& line, uint64_t offset) {
    const std::vector<std::string> fields = tarn_cli::decodedFields(line);
    if (offset == 0) {  // the header
        columns_ = resultColumns(fields);
        for (std::size_t k = 0; k < columns_.size() + 3; ++k) {
            std::FILE* f = std::fopen(keyFile(k).c_str(), "wb");
            if (f == nullptr) throw std::runtime_error("cannot create " + keyFile(k).string());
            writers_.push_back(f);
        }
        pending_.assign(writers_.size(), {});
        return;
    }
    const std::size_t n = columns_.size();
    std::size_t keysColumn = n;
    for (std::size_t i = 0; i < n; ++i) {
        uint64_t key = kMissing;
        if (i < fields.size()) {
            if (columns_[i].kind == ColumnKind::Text) {
                const auto [it, added] = textIds_.try_emplace(fields[i], texts_.size());
                if (added) texts_.push_back(fields[i]);
                key = it->second;
            } else {
                key = numericKey(columns_[i].kind, fields[i]).value_or(kMissing);
            }
            if (columns_[i].distribution) {
                auto& counts = counts_.values[static_cast<int>(i)];
                if (counts.size() < kMaxDistinct || counts.count(fields[i]) != 0)
                    ++counts[fields[i]];
                else
                    ++counts["other"];
            }
        }
        if (columns_[i].japanese == kKeysColumn) keysColumn = i;
        pending_[i].push_back(key);
    }
    const uint64_t date = (2000 + fieldKey(fields, 0)) * 10000 + fieldKey(fields, 1) * 100 + fieldKey(fields, 2);
    const uint64_t hour = fieldKey(fields, 3);
    const uint64_t time = hour * 10000 + fieldKey(fields, 4) * 100 + fieldKey(fields, 5);
    pending_[n + static_cast<std::size_t>(ExtraKey::Offset)].push_back(offset);
    pending_[n + static_cast<std::size_t>(ExtraKey::Date)].push_back(date);
    pending_[n + static_cast<std::size_t>(ExtraKey::Time)].push_back(time);
    ++counts_.perDay[date];
    if (hour < 24) ++counts_.perHour[hour];
    if (n > 6) ++counts_.perTimer0[pending_[6].back()];
    if (keysColumn < fields.size()) ++counts_.perKeys[fields[keysColumn]];
}

IndexProgress ResultIndex::progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

std::vector<ResultColumn> ResultIndex::columns() const {
    std::lock_guard lock(mutex_);
    return columns_;
}

ResultCounts ResultIndex::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

std::size_t ResultIndex::keyOf(ExtraKey key) const {
    std::lock_guard lock(mutex_);
    return columns_.size() + static_cast<std::size_t>(key);
}

void ResultIndex::readKeys(std::size_t key, uint64_t first, uint64_t count, std::vector<uint64_t>& out) const {
    out.resize(count);
    const std::string bytes = readAt(keyFile(key), first * sizeof(uint64_t), count * sizeof(uint64_t));
    if (bytes.size() != count * sizeof(uint64_t)) throw std::runtime_error("the results index is incomplete");
    std::memcpy(out.data(), bytes.data(), bytes.size());
}

std::string ResultIndex::line(uint64_t row) const {
    uint64_t rows, indexedBytes;
    std::size_t offsetKey;
    {
        std::lock_guard lock(mutex_);
        rows = progress_.rows;
        indexedBytes = progress_.indexedBytes;
        offsetKey = columns_.size() + static_cast<std::size_t>(ExtraKey::Offset);
    }
    if (row >= rows) return {};
    std::vector<uint64_t> offsets;
    readKeys(offsetKey, row, row + 1 < rows ? 2 : 1, offsets);
    const uint64_t end = row + 1 < rows ? offsets[1] : indexedBytes;
    std::string text = readAt(paths_.result, offsets[0], end - offsets[0]);
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    return text;
}

std::string ResultIndex::text(uint64_t id) const {
    std::lock_guard lock(mutex_);
    return id < texts_.size() ? texts_[id] : std::string();
}

std::optional<uint64_t> ResultIndex::textId(const std::string& text) const {
    std::lock_guard lock(mutex_);
    const auto it = textIds_.find(text);
    if (it == textIds_.end()) return std::nullopt;
    return it->second;
}

std::vector<uint64_t> ResultIndex::textRanks() const {
    std::lock_guard lock(mutex_);
    std::vector<uint64_t> order(texts_.size()), ranks(texts_.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](uint64_t a, uint64_t b) { return texts_[a] < texts_[b]; });
    for (std::size_t r = 0; r < order.size(); ++r) ranks[order[r]] = r;
    return ranks;
}

}  // namespace tarn_web
