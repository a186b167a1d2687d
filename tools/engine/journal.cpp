/*
 * Keeps a text log of whole-line records, written through JournalWriter and parsed back by
 * readJournal(). A writer is opened with create() or append(); after create(), begin() must come
 * before any other record, since the reader wants the version on the first line and refuses a
 * journal without its identity. Checkpoints then follow with record(), and finish() adds the
 * closing one. Write failures throw OutputError, while a malformed journal throws a plain
 * runtime_error that names the path.
 */
#include "engine/journal.hpp"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/utf8_path.hpp"
#include "engine/output_file.hpp"

namespace tarn_cli {
namespace {

constexpr const char* kMagic = "tarn journal 2";
constexpr const char* kMagicWithoutChecksums = "tarn journal 1";

std::string checkpointText(const char* word, const Checkpoint& p) {
    char checksum[20];
    // Sixteen zero-padded hex digits and the terminator take 17 of the 20 bytes. The reader parses
    // this field with std::hex, so both sides must change together.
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

}  // namespace

std::string journalPath(const std::string& outputPath) { return outputPath + ".journal"; }

std::optional<JournalState> readJournal(const std::string& path) {
    std::error_code ec;
    // With an error code passed, a path that cannot be examined also counts as having no journal.
    if (!std::filesystem::exists(tarn_tools::utf8Path(path), ec)) return std::nullopt;
    std::ifstream in(tarn_tools::utf8Path(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();

    JournalState state;
    bool sawRequest = false, sawShard = false, sawUnits = false;
    std::size_t lineNo = 0, pos = 0;
    while (pos < all.size()) {
        const std::size_t eol = all.find('\n', pos);
        if (eol == std::string::npos) break;  // a record torn by a kill
        std::istringstream line(all.substr(pos, eol - pos));
        pos = eol + 1;
        if (lineNo++ == 0) {
            // The version line decides whether the checkpoint records below must carry a fourth
            // field, the checksum.
            if (line.str() == kMagicWithoutChecksums)
                state.hasChecksums = false;
            else if (line.str() != kMagic)
                damaged(path, "first line");
            continue;
        }
        std::string word;
        line >> word;
        if (word == "request") {
            sawRequest = static_cast<bool>(line >> state.identity.digest);
        } else if (word == "shard") {
            char slash = 0;
            // For "shard 2/4" the reads give 2, the character '/', and 4; another separator leaves
            // sawShard false and the journal is refused as incomplete.
            sawShard = static_cast<bool>(line >> state.identity.shard >> slash >> state.identity.shards) && slash == '/';
        } else if (word == "units") {
            sawUnits = static_cast<bool>(line >> state.identity.firstUnit >> state.identity.endUnit);
        } else if (word == "csv") {
            std::string kind, names;
            line >> kind >> names;
            // The third word is optional: when it is absent, names stays empty and English names
            // are off.
            if ((kind != "bom" && kind != "plain") || (!names.empty() && names != "english"))
                damaged(path, "record " + std::to_string(lineNo));
            // A later csv record replaces an earlier one, so a choice appended by noteCsv() on a
            // resume takes effect.
            state.csv = true;
            state.csvBom = kind == "bom";
            state.csvEnglish = names == "english";
        } else if (word == "done" || word == "finished") {
            Checkpoint p;
            if (!(line >> p.nextUnit >> p.fileLength >> p.lines)) damaged(path, "record " + std::to_string(lineNo));
            if (state.hasChecksums && !(line >> std::hex >> p.checksum))
                damaged(path, "record " + std::to_string(lineNo));
            state.checkpoints.push_back(p);
            // Follows the latest checkpoint: a "done" after a "finished" makes the journal
            // unfinished again.
            state.finished = word == "finished";
        } else {
            // Unknown records are refused, not skipped, so a new record word needs a branch here
            // before anything writes it.
            damaged(path, "record " + std::to_string(lineNo));
        }
    }
    // A file whose only line is torn ends here too, since that line was never counted.
    if (lineNo == 0) damaged(path, "empty");
    // Requiring a checkpoint is what keeps JournalState::last() valid for callers.
    if (!sawRequest || !sawShard || !sawUnits || state.checkpoints.empty()) damaged(path, "incomplete");
    return state;
}

JournalWriter::JournalWriter(std::string path, tarn_tools::NativeFile file, bool created)
    : path_(std::move(path)), file_(std::move(file)), created_(created) {}

JournalWriter JournalWriter::create(const std::string& path) {
    using tarn_tools::NativeFile;
    NativeFile file;
    // Trying an exclusive creation first tells a new file from an old one. Only EEXIST leads to
    // the second open; after another error the file stays closed and the throw below reports it.
    bool created = file.open(path, NativeFile::Open::AppendCreateNew);
    if (!created && errno == EEXIST) file.open(path, NativeFile::Open::Append);
    if (!file.isOpen()) throw OutputError("cannot create " + path + ": " + describeOpenFailure(path, errno));
    return JournalWriter(path, std::move(file), created);
}

JournalWriter JournalWriter::append(const std::string& path) {
    tarn_tools::NativeFile file;
    if (!file.open(path, tarn_tools::NativeFile::Open::Append))
        throw OutputError("cannot open " + path + ": " + std::strerror(errno));
    return JournalWriter(path, std::move(file), false);
}

void JournalWriter::begin(const JournalIdentity& id, std::optional<CsvChoice> csv, const Checkpoint& start) {
    if (!file_.truncateAt(0)) throw OutputError("cannot empty " + path_ + ": " + std::strerror(errno));
    // The identity and the first checkpoint go out in one write, because readJournal() refuses a
    // journal that has one without the other.
    write(std::string(kMagic) + "\nrequest " + id.digest + "\nshard " + std::to_string(id.shard) + "/" +
          std::to_string(id.shards) + "\nunits " + std::to_string(id.firstUnit) + " " + std::to_string(id.endUnit) +
          "\n" + (csv ? csvText(*csv) : std::string()) + checkpointText("done", start));
}

// May follow checkpoints: the reader takes a csv record anywhere after the first line.
void JournalWriter::noteCsv(CsvChoice csv) { write(csvText(csv)); }
void JournalWriter::record(const Checkpoint& p) { write(checkpointText("done", p)); }
void JournalWriter::finish(const Checkpoint& p) { write(checkpointText("finished", p)); }

// The record methods do not call this, so a caller that needs a record on the disk must sync after
// it.
void JournalWriter::sync() {
    if (!file_.sync()) throw OutputError("cannot sync " + path_ + ": " + std::strerror(errno));
}

void JournalWriter::write(const std::string& text) {
    // One write per record, so a kill tears at most the record being written.
    const long long n = file_.writeSome(text.data(), text.size());
    // A short write sets no errno, so it is reported as a full disk (ENOSPC); a negative result
    // has its own errno.
    if (n != static_cast<long long>(text.size()))
        throw OutputError("cannot write " + path_ + ": " + std::strerror(n < 0 ? errno : ENOSPC));
}

}  // namespace tarn_cli
