/*
 * A background thread turns the result file into files of 64-bit keys and running counts, while
 * other threads read them. The thread takes up the saved state or starts over, then repeats
 * step(): read the next whole lines up to the journal's checkpoint, turn them into pending keys,
 * flush these to the key files, and only then raise the row count and save the state. Readers copy
 * what they need under the mutex and read the files without it, so the row count is what tells
 * them how far the files can be read. Text is stored as ids into a dictionary that grows in order
 * of first sight.
 */
#include "web/result_index.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numeric>
#include <stdexcept>

#include "common/native_file.hpp"
#include "common/shift_jis.hpp"
#include "common/utf8_path.hpp"
#include "engine/journal.hpp"
#include "engine/result_reader.hpp"
#include "engine/result_table.hpp"

namespace tarn_web {
namespace fs = std::filesystem;
namespace {

constexpr uint64_t kChunk = 4 << 20;  // bytes read a step
// kMissing is written to the key files like a real key. kOther is used only in valueCounts_, so
// the files keep the real key of a value that the plots count as other.
constexpr uint64_t kMissing = UINT64_MAX;  // a field not of its column's kind
constexpr uint64_t kOther = UINT64_MAX - 1;  // the values past kMaxDistinct of a plot

// Reads exactly `size` bytes at `offset`, fewer only at the end of the file.
std::string readAt(const fs::path& path, uint64_t offset, uint64_t size) {
    std::string bytes(size, '\0');
    tarn_tools::NativeFile file;
    if (!file.open(tarn_tools::utf8String(path), tarn_tools::NativeFile::Open::Read)) return {};
    std::size_t got = 0;
    // One read may return fewer bytes than asked, so it goes on until the size is reached or a
    // read gives nothing. A file that cannot be opened gives an empty string, which callers see as
    // a short read.
    while (got < size) {
        const long long n = file.readAt(bytes.data() + got, size - got, offset + got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

// builder_ is the last member declared, so the mutex, the maps and the writers are all constructed
// before build() starts to use them.
ResultIndex::ResultIndex(JobPaths paths) : paths_(std::move(paths)), builder_([this] { build(); }) {}

ResultIndex::~ResultIndex() {
    {
        // Set under the mutex so that the builder cannot check closing_, miss the change and then
        // sleep through the notification. The join lets a running step end before the members go
        // away.
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    builder_.join();
}

// While step() finds work the loop runs on without a pause. Otherwise it waits 300 ms and looks at
// the journal again, and only the destructor wakes it earlier. The thread ends for good once the
// index is complete, so later changes to the file are not followed by this object.
void ResultIndex::build() {
    try {
        if (!loadState()) reset();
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

// Closes the writers before removing the directory, since Windows does not normally delete files
// that are open. With indexedBytes back at 0, the next step reads from the header again, which
// sets the columns and opens new writers. Takes the mutex itself, so it must not be called with
// the mutex held.
void ResultIndex::reset() {
    std::lock_guard lock(mutex_);
    writers_.clear();
    pending_.clear();
    std::error_code ec;
    fs::remove_all(paths_.index, ec);
    fs::create_directories(paths_.index);
    progress_ = {};
    columns_.clear();
    counts_ = {};
    valueCounts_.clear();
    keysCounts_.clear();
    texts_.clear();
    textIds_.clear();
    digest_.clear();
}

// Appends to writers_, so that list must be empty and columns_ already set. The three files past
// the columns are those of ExtraKey. Both callers hold the mutex.
void ResultIndex::openWriters(std::ios::openmode mode) {
    for (std::size_t k = 0; k < columns_.size() + 3; ++k) {
        std::ofstream& out = writers_.emplace_back(keyFile(k), std::ios::binary | mode);
        if (!out) throw std::runtime_error("cannot open " + tarn_tools::utf8String(keyFile(k)));
    }
    pending_.assign(writers_.size(), {});
}

namespace {

// Written as a list of [key, count] pairs because the names in a JSON object can only be strings:
// a day with 3 rows becomes [20090305, 3].
template <typename Map>
nlohmann::json pairs(const Map& map) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [k, n] : map) list.push_back({k, n});
    return list;
}

// at() and get() throw on a malformed pair, which loadState() turns into a fresh start.
template <typename Map>
void readPairs(const nlohmann::json& list, Map& map) {
    for (const auto& p : list) map[p.at(0).get<typename Map::key_type>()] = p.at(1).get<uint64_t>();
}

}  // namespace

// Any false return may leave members half filled. That is allowed only because build() then calls
// reset(), which clears every one of them.
bool ResultIndex::loadState() {
    try {
        std::ifstream in(paths_.index / "state.json");
        if (!in) return false;
        const nlohmann::json state = nlohmann::json::parse(in);
        const auto journal = tarn_engine::readJournal(tarn_tools::utf8String(paths_.journal));
        const uint64_t indexed = state.at("indexedBytes").get<uint64_t>(), rows = state.at("rows").get<uint64_t>();
        // The same run's file, still holding every indexed byte.
        if (!journal || journal->identity.digest != state.at("digest").get<std::string>() ||
            journal->last().fileLength < indexed || fs::file_size(paths_.result) < indexed)
            return false;
        // The state does not hold the columns, so they are derived again from the header. getline
        // drops the \n, so a complete header line still ends in \r.
        std::ifstream result(paths_.result, std::ios::binary);
        std::string header;
        if (!std::getline(result, header) || header.empty() || header.back() != '\r') return false;
        header.pop_back();
        std::lock_guard lock(mutex_);
        columns_ = resultColumns(tarn_engine::decodedFields(header));
        for (std::size_t k = 0; k < columns_.size() + 3; ++k) {
            // Keys written after the state was saved are written again.
            if (fs::file_size(keyFile(k)) < rows * sizeof(uint64_t)) return false;
            // Key r must stand at byte 8r. For 1000 saved rows the file is cut to 8000 bytes; with
            // a longer tail left in place, appended keys would land on the wrong rows.
            fs::resize_file(keyFile(k), rows * sizeof(uint64_t));
        }
        texts_ = state.at("texts").get<std::vector<std::string>>();
        // An id is the position in texts_, so keeping the saved order keeps the ids in the key
        // files valid.
        for (std::size_t i = 0; i < texts_.size(); ++i) textIds_[texts_[i]] = i;
        readPairs(state.at("perDay"), counts_.perDay);
        counts_.perHour = state.at("perHour").get<std::array<uint64_t, 24>>();
        readPairs(state.at("perTimer0"), counts_.perTimer0);
        readPairs(state.at("keys"), keysCounts_);
        for (const auto& v : state.at("values")) readPairs(v.at("counts"), valueCounts_[v.at("column").get<int>()]);
        digest_ = journal->identity.digest;
        openWriters(std::ios::app);
        progress_.indexedBytes = indexed;
        progress_.rows = rows;
        return true;
    } catch (const std::exception&) {
        return false;  // no state, or not one to trust: the index starts over
    }
}

// Copies under the mutex and writes without it, so readers do not wait for the disk. It must run
// after the key files are flushed, or the state could claim rows that they lack.
void ResultIndex::saveState() {
    nlohmann::json state;
    {
        std::lock_guard lock(mutex_);
        nlohmann::json values = nlohmann::json::array();
        for (const auto& [column, counted] : valueCounts_) values.push_back({{"column", column}, {"counts", pairs(counted)}});
        state = {{"digest", digest_},
                 {"indexedBytes", progress_.indexedBytes},
                 {"rows", progress_.rows},
                 {"texts", texts_},
                 {"perDay", pairs(counts_.perDay)},
                 {"perHour", counts_.perHour},
                 {"perTimer0", pairs(counts_.perTimer0)},
                 {"keys", pairs(keysCounts_)},
                 {"values", values}};
    }
    // Written aside and renamed, so an interrupted or failed write leaves the former state.json in
    // place.
    const fs::path path = paths_.index / "state.json", temporary = paths_.index / "state.json.tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << state.dump();
        if (!out.flush()) throw std::runtime_error("cannot write " + tarn_tools::utf8String(temporary));
    }
    fs::rename(temporary, path);
}

fs::path ResultIndex::keyFile(std::size_t key) const { return paths_.index / ("key-" + std::to_string(key) + ".u64"); }

// Returns true after a reset as well, so that build() starts reading the new file at once. A
// journal that cannot be read just now counts as no news and is tried again after the wait.
bool ResultIndex::step() {
    std::optional<tarn_engine::JournalState> journal;
    try {
        journal = tarn_engine::readJournal(tarn_tools::utf8String(paths_.journal));
    } catch (const std::exception&) {
        return false;
    }
    std::error_code ec;
    const uint64_t fileBytes = fs::exists(paths_.result, ec) ? fs::file_size(paths_.result, ec) : 0;
    // Without a journal nothing is stable: an index that already holds bytes is dropped below, and
    // an empty one waits.
    const uint64_t stable = journal ? journal->last().fileLength : 0;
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
        // Everything stable is indexed, but more may come until the journal says the search is
        // finished.
        progress_.complete = journal && journal->finished;
        return false;
    }
    const std::string bytes = readAt(paths_.result, indexed, std::min(kChunk, stable - indexed));
    // The chunk may end in the middle of a line, so only the part up to the last line end is used.
    // For "ab\r\ncd" used is 4, and "cd" is read again by the next step.
    const std::size_t end = bytes.rfind("\r\n");
    if (end == std::string::npos) return false;
    const std::size_t used = end + 2;

    // Held for the columns, the dictionary and the counts, which readers share. pending_ and
    // writers_ belong to the builder thread alone, so the file writes below need no lock. The
    // counts grow here, a moment before progress_.rows does.
    std::unique_lock lock(mutex_);
    for (std::size_t start = 0; start < used;) {
        const std::size_t lineEnd = bytes.find("\r\n", start);
        indexLine(bytes.substr(start, lineEnd - start), indexed + start);
        start = lineEnd + 2;
    }
    // Each row adds one key to every list, so the first list gives the number of rows; the header
    // adds none.
    const uint64_t newRows = pending_.empty() ? 0 : pending_.front().size();
    lock.unlock();
    // The keys reach their files before the rows are counted, so a query
    // reads only keys that are there.
    for (std::size_t k = 0; k < writers_.size(); ++k) {
        auto& keys = pending_[k];
        writers_[k].write(reinterpret_cast<const char*>(keys.data()),
                          static_cast<std::streamsize>(keys.size() * sizeof(uint64_t)));
        if (!writers_[k].flush()) throw std::runtime_error("cannot write " + tarn_tools::utf8String(keyFile(k)));
        keys.clear();
    }
    lock.lock();
    progress_.rows += newRows;
    progress_.indexedBytes = indexed + used;
    if (journal) digest_ = journal->identity.digest;
    lock.unlock();
    saveState();
    return true;
}

// Called with the mutex held. The offset is that of the line in the result file; 0 can only be the
// header, so the columns are known before any row arrives.
void ResultIndex::indexLine(const std::string& line, uint64_t offset) {
    if (offset == 0) {  // the header
        columns_ = resultColumns(tarn_engine::decodedFields(line));
        openWriters(std::ios::trunc);
        return;
    }
    // Fields split on the comma byte (never the second byte of a Shift-JIS
    // character); numbers are read from the bytes as they are, and only
    // text is decoded.
    const std::size_t n = columns_.size();
    uint64_t point[6] = {kMissing, kMissing, kMissing, kMissing, kMissing, kMissing};
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // A short line still gets a key for every column, or the files would no longer agree on
        // which row is which. With three columns, "5," gives 5, an empty field and a field that is
        // not there; as numbers the last two are both kMissing.
        uint64_t key = kMissing;
        if (start <= line.size()) {
            const std::size_t comma = std::min(line.find(',', start), line.size());
            const std::string_view raw(line.data() + start, comma - start);
            start = comma + 1;
            if (columns_[i].kind == ColumnKind::Text) {
                // A new text gets the next free id, the size of texts_ before it is added; a known
                // one keeps its id.
                const auto [it, added] = textIds_.try_emplace(tarn_tools::shiftJisToUtf8(std::string(raw)), texts_.size());
                if (added) texts_.push_back(it->first);
                key = it->second;
            } else {
                key = numericKey(columns_[i].kind, raw).value_or(kMissing);
            }
            if (columns_[i].distribution) {
                auto& counts = valueCounts_[static_cast<int>(i)];
                // Once 256 keys are listed, those go on being counted by themselves and any new
                // key goes to kOther, which bounds the memory and the size of state.json.
                if (counts.size() < kMaxDistinct || counts.count(key) != 0)
                    ++counts[key];
                else
                    ++counts[kOther];
            }
            if (columns_[i].japanese == kKeysColumn) ++keysCounts_[key];
        }
        // The first six columns are taken by position as year, month, day, hour, minute and
        // second.
        if (i < 6) point[i] = key;
        pending_[i].push_back(key);
    }
    // The digits are packed so that numeric order is time order: year 9, month 3, day 5 gives
    // 20090305, and 7:08:09 gives 70809.
    const uint64_t date = (2000 + point[0]) * 10000 + point[1] * 100 + point[2];
    const uint64_t time = point[3] * 10000 + point[4] * 100 + point[5];
    pending_[n + static_cast<std::size_t>(ExtraKey::Offset)].push_back(offset);
    pending_[n + static_cast<std::size_t>(ExtraKey::Date)].push_back(date);
    pending_[n + static_cast<std::size_t>(ExtraKey::Time)].push_back(time);
    ++counts_.perDay[date];
    // An unreadable hour is kMissing, far outside the array, so the bound must be checked before
    // indexing.
    if (point[3] < 24) ++counts_.perHour[point[3]];
    if (n > 6) ++counts_.perTimer0[pending_[6].back()];
}

IndexProgress ResultIndex::progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

std::vector<ResultColumn> ResultIndex::columns() const {
    std::lock_guard lock(mutex_);
    return columns_;
}

// The caller holds the mutex, which cannot be locked twice. The two special keys are tested first,
// since neither is a dictionary id or a value to print.
std::string ResultIndex::printedLocked(std::size_t column, uint64_t key) const {
    if (key == kOther) return "other";
    if (key == kMissing) return "?";
    if (columns_[column].kind == ColumnKind::Text) return key < texts_.size() ? texts_[key] : "?";
    return std::to_string(key);
}

std::string ResultIndex::printedKey(std::size_t column, uint64_t key) const {
    std::lock_guard lock(mutex_);
    return column < columns_.size() ? printedLocked(column, key) : "?";
}

ResultCounts ResultIndex::counts() const {
    std::lock_guard lock(mutex_);
    ResultCounts c = counts_;
    // Added with += because two keys can print alike, such as kMissing and a text that is itself
    // "?".
    for (const auto& [column, counted] : valueCounts_)
        for (const auto& [key, n] : counted) c.values[column][printedLocked(static_cast<std::size_t>(column), key)] += n;
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].japanese == kKeysColumn)
            for (const auto& [key, n] : keysCounts_) c.perKeys[printedLocked(i, key)] += n;
    return c;
}

// Depends on the number of columns: with 20 of them Offset is 20, Date 21 and Time 22. Ask only
// after the header has been read.
std::size_t ResultIndex::keyOf(ExtraKey key) const {
    std::lock_guard lock(mutex_);
    return columns_.size() + static_cast<std::size_t>(key);
}

// Works without the mutex, so the range must lie within the rows of an earlier progress(). Keys
// 100 to 109 are the 80 bytes from byte 800. A short read throws, as when a reset has removed the
// file in the meantime.
void ResultIndex::readKeys(std::size_t key, uint64_t first, uint64_t count, std::vector<uint64_t>& out) const {
    out.resize(count);
    const std::string bytes = readAt(keyFile(key), first * sizeof(uint64_t), count * sizeof(uint64_t));
    if (bytes.size() != count * sizeof(uint64_t)) throw std::runtime_error("the results index is incomplete");
    std::memcpy(out.data(), bytes.data(), bytes.size());
}

void ResultIndex::lines(uint64_t first, uint64_t count, std::vector<std::string>& out) const {
    uint64_t rows, indexedBytes;
    std::size_t offsetKey;
    {
        std::lock_guard lock(mutex_);
        rows = progress_.rows;
        indexedBytes = progress_.indexedBytes;
        offsetKey = columns_.size() + static_cast<std::size_t>(ExtraKey::Offset);
    }
    out.clear();
    if (first >= rows) return;
    count = std::min(count, rows - first);
    // The offsets of the rows and of the row after them (or the end of what is indexed).
    std::vector<uint64_t> offsets;
    // A line ends where the next one starts, so one more offset is read. With 10 rows, rows 8 and
    // 9 have none after them, and the end of the indexed bytes closes the last line.
    readKeys(offsetKey, first, first + count < rows ? count + 1 : count, offsets);
    if (offsets.size() == count) offsets.push_back(indexedBytes);
    const std::string bytes = readAt(paths_.result, offsets[0], offsets[count] - offsets[0]);
    for (uint64_t i = 0; i < count; ++i) {
        // Limited to the bytes really read: if the file has become shorter, the lines past its end
        // come back empty and the list still has one entry a row.
        const uint64_t from = offsets[i] - offsets[0], to = std::min<uint64_t>(offsets[i + 1] - offsets[0], bytes.size());
        std::string text = from < to ? bytes.substr(from, to - from) : std::string();
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
        out.push_back(std::move(text));
    }
}

std::string ResultIndex::line(uint64_t row) const {
    std::vector<std::string> out;
    lines(row, 1, out);
    return out.empty() ? std::string() : std::move(out.front());
}

std::string ResultIndex::text(uint64_t id) const {
    std::lock_guard lock(mutex_);
    return id < texts_.size() ? texts_[id] : std::string();
}

// nullopt means that no indexed row so far holds this text in a text column.
std::optional<uint64_t> ResultIndex::textId(const std::string& text) const {
    std::lock_guard lock(mutex_);
    const auto it = textIds_.find(text);
    if (it == textIds_.end()) return std::nullopt;
    return it->second;
}

// Ids follow first sight, not the alphabet, so sorting needs this table. Texts "b", "c", "a" give
// the order 2, 0, 1 and the ranks 1, 2, 0. The order is that of the UTF-8 bytes.
std::vector<uint64_t> ResultIndex::textRanks() const {
    std::lock_guard lock(mutex_);
    std::vector<uint64_t> order(texts_.size()), ranks(texts_.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](uint64_t a, uint64_t b) { return texts_[a] < texts_[b]; });
    for (std::size_t r = 0; r < order.size(); ++r) ranks[order[r]] = r;
    return ranks;
}

}  // namespace tarn_web
