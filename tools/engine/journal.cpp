/*
 * Writes and reads a line-based journal that records how far an output file has got. On the
 * writing side, a JournalWriter is opened by create() or append(); begin() lays down the header
 * and first checkpoint, and later records are appended one write at a time. On the reading side,
 * loadJournal() walks the lines, hands those after the first to parseRecord(), and stops at a last
 * record it cannot accept, noting the offset up to which the file is good. That offset is what
 * append() needs to cut the file before more records follow.
 */
#include "engine/journal.hpp"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>
#include <sstream>

#include "common/utf8_path.hpp"
#include "engine/output_file.hpp"

namespace tarn_cli {
namespace {

// begin() writes this version; loadJournal() accepts both, and the first line decides how many
// fields a checkpoint has.
constexpr const char* kMagic = "tarn journal 2";
constexpr const char* kMagicWithoutChecksums = "tarn journal 1";

std::string checkpointText(const char* word, const Checkpoint& p) {
    char checksum[20];
    // Padded to 16 hex digits because parseRecord() refuses another length, so a checksum cut
    // short is not taken for a smaller number.
    std::snprintf(checksum, sizeof checksum, "%016" PRIx64, p.checksum);
    return std::string(word) + " " + std::to_string(p.nextUnit) + " " + std::to_string(p.fileLength) + " " +
           std::to_string(p.lines) + " " + checksum + "\n";
}

std::string csvText(CsvChoice csv) {
    return std::string(csv.bom ? "csv bom" : "csv plain") + (csv.english ? " english\n" : "\n");
}

[[noreturn]] void damaged(const std::string& path, const std::string& what) {
    throw std::runtime_error(path + ": not a tarn journal (" + what + ")");
}

// Splits at single spaces: a doubled or trailing space yields an empty word, which upsets the word
// counts parseRecord() tests. An empty line still yields one empty word, so w[0] exists. The views
// point into the caller's text, which must outlive them.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos <= line.size()) {
        const std::size_t space = std::min(line.find(' ', pos), line.size());
        out.push_back(line.substr(pos, space - pos));
        pos = space + 1;
    }
    return out;
}

// Digits only, no sign, no overflow: a record cut or run together with
// another does not pass for a number.
template <typename Number>
bool number(std::string_view text, Number& into, int base = 10) {
    // UINT64_MAX has 20 decimal digits, so longer text cannot be a plain value.
    if (text.empty() || text.size() > 20) return false;
    uint64_t value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        // Tested before multiplying, since unsigned arithmetic would wrap silently. With value
        // 1844674407370955161 in base 10, a next digit of 5 gives exactly UINT64_MAX and passes,
        // while 6 is refused.
        if (value > (UINT64_MAX - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) return false;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    // The target may be narrower than 64 bits, as the int shard numbers are.
    if (value > static_cast<uint64_t>(std::numeric_limits<Number>::max())) return false;
    into = static_cast<Number>(value);
    return true;
}

// Which of the required header records have parsed; loadJournal() needs all three before it calls
// a journal Whole.
struct Parsed {
    bool request = false, shard = false, units = false;
};

// One record (its line without the line end) into `state`; false when it
// does not parse as a whole.
bool parseRecord(std::string_view line, JournalState& state, Parsed& seen) {
    const std::vector<std::string_view> w = words(line);
    JournalIdentity& id = state.identity;
    if (w[0] == "request" && w.size() == 2 && !w[1].empty()) {
        id.digest = std::string(w[1]);
        return seen.request = true;
    }
    if (w[0] == "shard" && w.size() == 2) {
        const std::size_t slash = w[1].find('/');
        return seen.shard = slash != std::string_view::npos && number(w[1].substr(0, slash), id.shard) &&
                            number(w[1].substr(slash + 1), id.shards);
    }
    if (w[0] == "units" && w.size() == 3)
        return seen.units = number(w[1], id.firstUnit) && number(w[2], id.endUnit);
    if (w[0] == "csv" && (w.size() == 2 || w.size() == 3)) {
        if ((w[1] != "bom" && w[1] != "plain") || (w.size() == 3 && w[2] != "english")) return false;
        state.csv = true;
        state.csvBom = w[1] == "bom";
        state.csvEnglish = w.size() == 3;
        return true;
    }
    // The field count depends on hasChecksums, so the first line must have been read before a
    // checkpoint is parsed.
    if ((w[0] == "done" || w[0] == "finished") && w.size() == (state.hasChecksums ? 5u : 4u)) {
        Checkpoint p;
        if (!number(w[1], p.nextUnit) || !number(w[2], p.fileLength) || !number(w[3], p.lines)) return false;
        if (state.hasChecksums && (w[4].size() != 16 || !number(w[4], p.checksum, 16))) return false;
        state.checkpoints.push_back(p);
        // The latest checkpoint decides: a "done" after a "finished" makes the journal unfinished
        // again.
        state.finished = w[0] == "finished";
        return true;
    }
    return false;
}

bool isStartOf(std::string_view text, std::string_view whole) { return whole.substr(0, text.size()) == text; }

std::string readWhole(const std::string& path) {
    // Binary mode keeps string positions equal to file offsets, which later serve as places to cut
    // the file.
    std::ifstream in(tarn_tools::utf8Path(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string journalPath(const std::string& outputPath) { return outputPath + ".journal"; }

JournalFile loadJournal(const std::string& path) {
    JournalFile f;
    std::error_code ec;
    if (!std::filesystem::exists(tarn_tools::utf8Path(path), ec)) return f;
    const std::string all = readWhole(path);
    f.size = all.size();
    JournalState state;
    Parsed seen;
    std::size_t lineNo = 0, pos = 0;
    while (pos < all.size()) {
        const std::size_t eol = all.find('\n', pos);
        const bool whole = eol != std::string::npos;
        const std::string_view line(all.data() + pos, (whole ? eol : all.size()) - pos);
        bool ok = false;
        if (lineNo == 0) {
            ok = whole && (line == kMagic || line == kMagicWithoutChecksums);
            // A first line cut short of the magic words is a journal killed
            // as it began; any other is some other file.
            if (!ok && !(isStartOf(line, kMagic) && !whole)) damaged(path, "first line");
            state.hasChecksums = line != kMagicWithoutChecksums;
        } else {
            ok = whole && parseRecord(line, state, seen);
        }
        if (!ok) {
            // Only the last record may be cut short or unreadable: a power
            // cut or a full disk leaves that, not a damaged record followed
            // by whole ones.
            if (whole && eol + 1 < all.size()) damaged(path, "record " + std::to_string(lineNo + 1));
            // Copied, because `line` is a view into `all`, which ends with this function.
            f.cutRecord = std::string(line);
            break;
        }
        pos = eol + 1;
        ++lineNo;
        // parseRecord() has just added one checkpoint for such a line, so recordEnds[i] belongs to
        // checkpoints[i].
        if (lineNo > 1 && (line.starts_with("done ") || line.starts_with("finished ")))
            state.recordEnds.push_back(pos);
        if (lineNo > 1 && line.starts_with("csv ")) state.csvRecordEnd = pos;
        // Moves only past accepted lines, so after a break it marks where the rejected record
        // starts.
        f.trusted = pos;
    }
    // Without a checkpoint the header alone says nothing about the output's bytes, so even a
    // complete header is not enough.
    if (!seen.request || !seen.shard || !seen.units || state.checkpoints.empty()) {
        f.kind = JournalFile::Kind::Vouchless;
        f.what = f.size == 0 ? "empty" : "incomplete";
        return f;
    }
    f.kind = JournalFile::Kind::Whole;
    f.state = std::move(state);
    return f;
}

std::optional<JournalState> readJournal(const std::string& path) {
    JournalFile f = loadJournal(path);
    if (f.kind == JournalFile::Kind::Vouchless) damaged(path, f.what);
    // A missing journal leaves `state` empty, which becomes the nullopt returned here.
    return std::move(f.state);
}

std::string cutRecordNote(const std::string& path, const JournalFile& journal) {
    if (journal.trusted == journal.size) return {};
    return path + " ended in a record cut short or unreadable (" + std::to_string(journal.size - journal.trusted) +
           " bytes, as a kill, a full disk or a power cut leaves one): it is cut off";
}

JournalWriter::JournalWriter(std::string path, tarn_tools::NativeFile file, bool created)
    : path_(std::move(path)), file_(std::move(file)), created_(created) {}

JournalWriter JournalWriter::create(const std::string& path) {
    using tarn_tools::NativeFile;
    NativeFile file;
    // Exclusive creation comes first because its success proves the file is new, which created()
    // reports; EEXIST falls back to opening the old file with its contents untouched.
    bool created = file.open(path, NativeFile::Open::AppendCreateNew);
    if (!created && errno == EEXIST) file.open(path, NativeFile::Open::Append);
    if (!file.isOpen()) throw OutputError("cannot create " + path + ": " + describeOpenFailure(path, errno));
    return JournalWriter(path, std::move(file), created);
}

// A file no longer than `keep` is left as it is.
JournalWriter JournalWriter::append(const std::string& path, uint64_t keep) {
    tarn_tools::NativeFile file;
    if (!file.open(path, tarn_tools::NativeFile::Open::Append))
        throw OutputError("cannot open " + path + ": " + std::strerror(errno));
    const auto size = file.size();
    if (!size) throw OutputError("cannot inspect " + path + ": " + std::strerror(errno));
    // Records past `keep` are cut off before anything is appended, and the
    // cut is on the disk before a record follows it.
    if (*size > keep && (!file.truncateAt(keep) || !file.syncData()))
        throw OutputError("cannot cut " + path + " back: " + std::strerror(errno));
    return JournalWriter(path, std::move(file), false);
}

void JournalWriter::begin(const JournalIdentity& id, std::optional<CsvChoice> csv, const Checkpoint& start) {
    if (!file_.truncateAt(0)) throw OutputError("cannot empty " + path_ + ": " + std::strerror(errno));
    // Header and first checkpoint go out in a single write. If that is cut short before the
    // checkpoint's line end, loadJournal() finds no checkpoint and reports Vouchless.
    write(std::string(kMagic) + "\nrequest " + id.digest + "\nshard " + std::to_string(id.shard) + "/" +
          std::to_string(id.shards) + "\nunits " + std::to_string(id.firstUnit) + " " + std::to_string(id.endUnit) +
          "\n" + (csv ? csvText(*csv) : std::string()) + checkpointText("done", start));
}

void JournalWriter::noteCsv(CsvChoice csv) { write(csvText(csv)); }
// Nothing here forces the record to disk; the caller must call sync() for that.
void JournalWriter::record(const Checkpoint& p) { write(checkpointText("done", p)); }
void JournalWriter::finish(const Checkpoint& p) { write(checkpointText("finished", p)); }

void JournalWriter::sync() {
    if (!file_.syncData()) throw OutputError("cannot sync " + path_ + ": " + std::strerror(errno));
}

void JournalWriter::write(const std::string& text) {
    // One write per record, so a kill tears at most the record being written.
    const long long n = file_.writeSome(text.data(), text.size());
    // A short write sets no errno, so it is reported as a full disk. The partial record stays at
    // the end of the file, where loadJournal() leaves it out.
    if (n != static_cast<long long>(text.size()))
        throw OutputError("cannot write " + path_ + ": " + std::strerror(n < 0 ? errno : ENOSPC));
}

}  // namespace tarn_cli
