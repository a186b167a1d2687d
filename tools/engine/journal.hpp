// The journal beside an output file (OUTPUT.journal): which request and
// slice the file belongs to, and how far it has got. It lets an interrupted
// search resume and lets `tarn merge` check its shards.
//
//   tarn journal 2
//   request 3f2a...                  digest of the request
//   shard 2/4                        1/1 for a whole search
//   units 360 720                    the slice [first, end) of the work units
//   csv bom                          a CSV is written beside it ("csv plain": without BOM;
//                                    "csv bom english": with English names)
//   done 412 81234 977 9c0e...       next unit, file length, lines, XXH3 of the file's
//                                    bytes [0, length), after each checkpoint
//   finished 720 162001 1950 41d7... the last record of a finished file
//
// Records are appended, each with one write; a record torn by a kill (or
// cut short by a full disk or a power cut) has no line end, or does not
// parse, and is ignored: a writer cuts it off before it appends. So the last
// whole record is always a point where the file held exactly that many bytes
// of whole units, with that checksum. Each checkpoint record is written only
// once the file's bytes up to it are on the disk, and synced itself, so that
// after a power cut too the journal vouches only for bytes the disk holds.
// "finished" is written once every file the search promised (the CSV with
// it) is whole.
//
// A journal of version 1 (written before checksums) is read, without
// checksums (hasChecksums false): a resume or a merge refuses such a file,
// since its bytes cannot be checked, and says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/native_file.hpp"

namespace tarn_cli {

struct JournalIdentity {
    std::string digest;
    int shard = 1, shards = 1;
    std::size_t firstUnit = 0, endUnit = 0;
};

struct Checkpoint {
    std::size_t nextUnit = 0;
    uint64_t fileLength = 0;
    uint64_t lines = 0;
    uint64_t checksum = 0;  // of the file's bytes [0, fileLength)
};

struct JournalState {
    JournalIdentity identity;
    std::vector<Checkpoint> checkpoints;  // in the order recorded; never empty
    // Where each checkpoint's record ends in the journal: cutting the
    // journal there makes that checkpoint its last.
    std::vector<uint64_t> recordEnds;
    uint64_t csvRecordEnd = 0;  // where its csv record ends; 0 when it has none
    const Checkpoint& last() const { return checkpoints.back(); }
    bool finished = false;
    bool hasChecksums = true;  // false for a journal of version 1
    bool csv = false, csvBom = true, csvEnglish = false;
};

std::string journalPath(const std::string& outputPath);

// A journal file as it was found.
struct JournalFile {
    enum class Kind {
        Missing,     // no file
        Vouchless,   // empty, or its header or first checkpoint cut short: it vouches for no byte
        Whole,       // state holds what it records
    };
    Kind kind = Kind::Missing;
    std::optional<JournalState> state;  // Whole
    uint64_t size = 0;                  // bytes in the file
    uint64_t trusted = 0;               // bytes of its whole records that parse
    // The last record, cut short or unreadable, that is not trusted (the
    // bytes [trusted, size)); empty when none.
    std::string cutRecord;
    std::string what;  // Vouchless: "empty" or "incomplete"
};

// Reads the journal at `path`, trusting its records as far as they parse:
// a last record that does not is left out (cutRecord). Throws
// std::runtime_error, naming the file, when it cannot be read, when its
// first line is whole but no journal's, or when a record before the last
// does not parse.
JournalFile loadJournal(const std::string& path);

// The journal's state; nullopt when there is no journal file. Throws
// std::runtime_error, naming the file, when it exists but cannot be read
// or vouches for nothing.
std::optional<JournalState> readJournal(const std::string& path);

// "r.txt.journal ended in a record cut short (17 bytes); it is cut off" for
// a journal whose last record is not trusted; empty otherwise.
std::string cutRecordNote(const std::string& path, const JournalFile& journal);

struct CsvChoice {
    bool bom = true;
    bool english = false;  // English column, nature and type names
};

class JournalWriter {
public:
    // Opens (or creates) the journal without changing it, so that a failure
    // leaves an old journal as it was; begin() then starts it afresh.
    static JournalWriter create(const std::string& path);
    // Continues an existing one, cut first to its first `keep` bytes (the
    // records that are trusted).
    static JournalWriter append(const std::string& path, uint64_t keep);
    JournalWriter(JournalWriter&& other) noexcept = default;
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Empties the journal and writes its identity, the CSV line when a CSV
    // is written, and the first checkpoint.
    void begin(const JournalIdentity& identity, std::optional<CsvChoice> csv, const Checkpoint& start);
    void noteCsv(CsvChoice csv);  // a resume that adds a CSV
    void record(const Checkpoint& point);
    void finish(const Checkpoint& point);
    void sync();  // the records written are on the disk
    bool created() const { return created_; }  // the file did not exist before create()
    const std::string& path() const { return path_; }

private:
    JournalWriter(std::string path, tarn_tools::NativeFile file, bool created);
    void write(const std::string& text);
    std::string path_;
    tarn_tools::NativeFile file_;
    bool created_ = false;
};

}  // namespace tarn_cli
