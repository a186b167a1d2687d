// The journal beside an output file (OUTPUT.journal): which request and
// slice the file belongs to, and how far it has got. It lets an interrupted
// search resume and lets `tarn merge` check its shards.
//
//   tarn journal 1
//   request 3f2a...            digest of the request
//   shard 2/4                  1/1 for a whole search
//   units 360 720              the slice [first, end) of the work units
//   done 412 81234 977         next unit, file length, lines, after each checkpoint
//   finished 720 162001 1950   the last record of a finished file
//
// Records are appended, each with one write; a record torn by a kill has no
// line end and is ignored, so the last whole record is always a point where
// the file held exactly that many bytes of whole units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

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
};

struct JournalState {
    JournalIdentity identity;
    Checkpoint last;
    bool finished = false;
};

std::string journalPath(const std::string& outputPath);

// The journal's state; nullopt when there is no journal file. Throws
// std::runtime_error, naming the file, when it exists but cannot be read.
std::optional<JournalState> readJournal(const std::string& path);

class JournalWriter {
public:
    // Starts a fresh journal with its identity and first checkpoint.
    JournalWriter(const std::string& path, const JournalIdentity& identity, const Checkpoint& start);
    // Continues an existing one.
    explicit JournalWriter(const std::string& path);
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    void record(const Checkpoint& point);
    void finish(const Checkpoint& point);

private:
    void append(const std::string& text);
    std::string path_;
    tarn_tools::NativeFile file_;
};

}  // namespace tarn_cli
