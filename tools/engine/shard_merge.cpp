#include "engine/shard_merge.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "common/native_file.hpp"
#include "common/utf8_path.hpp"
#include "engine/checkpoint_check.hpp"
#include "engine/human_units.hpp"
#include "engine/journal.hpp"
#include "engine/output_file.hpp"
#include "engine/result_table.hpp"
#include "engine/stop_signals.hpp"

namespace tarn_engine {
namespace {

namespace fs = std::filesystem;

struct Shard {
    std::string path;
    JournalState journal;
    std::string header;  // the first line, CR kept
    uint64_t size = 0;
};

// Does not return, so code after a failed check can rely on it: readShard dereferences its
// optional journal right after one.
[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    throw std::runtime_error("shard " + path + ": " + why);
}

Shard readShard(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(tarn_tools::utf8Path(path), ec);
    if (!fs::exists(status)) refuse(path, "does not exist");
    if (ec) refuse(path, ec.message());
    if (!fs::is_regular_file(status)) refuse(path, "is not a regular file");
    const uint64_t size = fs::file_size(tarn_tools::utf8Path(path), ec);
    if (ec) refuse(path, ec.message());
    const auto journal = readJournal(journalPath(path));
    if (!journal) refuse(path, "no journal " + journalPath(path) + " (not written by tarn search --shard)");
    if (!journal->finished)
        refuse(path, "unfinished (continue it with tarn search REQUEST --shard " + std::to_string(journal->identity.shard) +
                         "/" + std::to_string(journal->identity.shards) + " --output " + path + " --resume)");
    if (!journal->hasChecksums)
        refuse(path, "its journal was written by an earlier tarn, without checksums, so its bytes cannot be "
                     "checked: merge it with that tarn, or run the shard again");
    std::ifstream in(tarn_tools::utf8Path(path), std::ios::binary);
    if (!in) refuse(path, std::strerror(errno));
    std::string header;
    std::getline(in, header);
    return Shard{path, *journal, header, size};
}

// A shard of the length its journal records; with --into-first, shard 1 may
// be longer: an --into-first merge stopped part-way left the shards after it
// appended, which the merge cuts off and appends again.
void checkLength(const Shard& s, bool intoFirst) {
    const uint64_t recorded = s.journal.last().fileLength;
    if (s.size == recorded || (intoFirst && s.journal.identity.shard == 1 && s.size > recorded)) return;
    refuse(s.path, "holds " + formatCount(s.size) + " bytes, its journal says " + formatCount(recorded) +
                       ": the file was changed");
}

// Compares the files themselves, not the spelling of their paths, so a link or a relative path to
// the same file counts as the same.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;  // false when either is missing
    return fs::equivalent(tarn_tools::utf8Path(a), tarn_tools::utf8Path(b), ec);
}

// The shards by number, after every check that needs no more than their
// journals and headers.
std::map<int, Shard> checkedShards(const std::string& outputPath, const std::vector<std::string>& shardPaths,
                                   bool intoFirst) {
    if (shardPaths.empty()) throw std::runtime_error("no shard files given");
    std::map<int, Shard> byNumber;
    int shards = 0;
    std::string digest;
    for (const auto& path : shardPaths) {
        if (sameFile(path, outputPath)) refuse(path, "is the output file itself");
        Shard s = readShard(path);
        const JournalIdentity& id = s.journal.identity;
        checkLength(s, intoFirst);
        if (digest.empty()) {
            digest = id.digest;
            shards = id.shards;
        } else if (id.digest != digest) {
            refuse(path, "belongs to another request than " + shardPaths.front());
        } else if (id.shards != shards) {
            refuse(path, "is shard " + std::to_string(id.shard) + "/" + std::to_string(id.shards) + ", not of " +
                             std::to_string(shards) + " shards like " + shardPaths.front());
        }
        if (id.shards < 1 || id.shard < 1 || id.shard > id.shards)
            refuse(path, "its journal names shard " + std::to_string(id.shard) + "/" + std::to_string(id.shards) +
                             ", a place no shard has (the journal was edited)");
        if (const auto it = byNumber.find(id.shard); it != byNumber.end())
            refuse(path, "is shard " + std::to_string(id.shard) + "/" + std::to_string(shards) + " again (also " +
                             it->second.path + ")");
        byNumber.emplace(id.shard, std::move(s));
    }
    for (int k = 1; k <= shards; ++k)
        if (byNumber.find(k) == byNumber.end())
            throw std::runtime_error("shard " + std::to_string(k) + "/" + std::to_string(shards) + " is missing");
    // Shard 1 starts at unit 0 and each next one where the one before ends,
    // so that the merged file covers every unit once.
    std::size_t expectedFirst = 0;
    for (const auto& [k, shard] : byNumber) {
        const JournalIdentity& id = shard.journal.identity;
        if (id.firstUnit != expectedFirst || id.endUnit < id.firstUnit)
            refuse(shard.path, "its journal gives units " + std::to_string(id.firstUnit) + " to " +
                                   std::to_string(id.endUnit) + ", not a slice starting at unit " +
                                   std::to_string(expectedFirst) + " after the shard before it (the journal was edited)");
        expectedFirst = id.endUnit;
        if (shard.header != byNumber.begin()->second.header) refuse(shard.path, "its header differs from shard 1's");
    }
    return byNumber;
}

// Holds an existing output locked for the whole merge, so that a search
// writing it is not replaced under its feet.
class OutputLock {
public:
    explicit OutputLock(const std::string& path) {
        if (!file_.open(path, tarn_tools::NativeFile::Open::Read)) return;  // absent: nothing to hold
        if (file_.lockExclusive() == tarn_tools::NativeFile::Lock::HeldElsewhere)
            throw OutputError(path + " is in use by another search");
    }
    // Puts `from` in place of the locked file.
    void replaceWith(const std::string& from, const std::string& path) {
        if (!tarn_tools::replaceFile(from, path, file_))
            throw OutputError("cannot rename " + from + " to " + path + ": " + std::strerror(errno));
    }

private:
    tarn_tools::NativeFile file_;
};

// The temporaries of earlier merges into `target` that were killed before
// they could remove them (SIGKILL, a power cut): `.NAME.merging-XXXXXX` and
// `.NAME.journal.merging-XXXXXX` in the output's folder. A merge running now
// holds its file temporary locked from creation to rename, and writes its
// journal temporary only while it does so; the temporaries of such a merge
// are left alone.
bool isMergeTemporaryOf(const std::string& entry, const std::string& name) {
    for (const std::string& stem : {"." + name + ".merging-", "." + name + ".journal.merging-"}) {
        if (entry.size() != stem.size() + 6 || !entry.starts_with(stem)) continue;
        if (std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(stem.size()), entry.end(),
                        [](unsigned char c) { return std::isalnum(c) != 0; }))
            return true;
    }
    return false;
}

bool heldByAnother(const std::string& path) {
    tarn_tools::NativeFile probe;
    return probe.open(path, tarn_tools::NativeFile::Open::Read) &&
           probe.lockExclusive() == tarn_tools::NativeFile::Lock::HeldElsewhere;
}

StaleTemporaries removeStaleTemporaries(const std::string& target) {
    const fs::path out = tarn_tools::utf8Path(target);
    const fs::path folder = out.has_parent_path() ? out.parent_path() : fs::path(".");
    const std::string name = tarn_tools::utf8String(out.filename());
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = tarn_tools::utf8String(it->path().filename());
        if (isMergeTemporaryOf(entry, name) && it->is_regular_file(ec)) found.push_back(tarn_tools::utf8String(it->path()));
    }
    const std::string journalStem = "." + name + ".journal.merging-";
    const auto isFileTemporary = [&](const std::string& path) {
        return !tarn_tools::utf8String(tarn_tools::utf8Path(path).filename()).starts_with(journalStem);
    };
    bool mergeRunning = heldByAnother(target);
    for (const auto& path : found) mergeRunning = mergeRunning || (isFileTemporary(path) && heldByAnother(path));
    StaleTemporaries stale;
    for (const auto& path : found) {
        if (isFileTemporary(path) ? heldByAnother(path) : mergeRunning) continue;
        const uint64_t size = fs::file_size(tarn_tools::utf8Path(path), ec);
        if (!tarn_tools::removeFile(path))
            throw OutputError("cannot remove " + path + ", left by an earlier merge: " + std::strerror(errno));
        stale.files += 1;
        stale.bytes += ec ? 0 : size;
    }
    return stale;
}

// A temporary file beside the output (same folder, so the rename that
// replaces the output is atomic), removed unless committed.
class TemporaryBeside {
public:
    // For out/all.txt the pattern is out/.all.txt.merging-XXXXXX; a bare all.txt uses the folder
    // ".". If creation fails the constructor throws, the destructor does not run, and nothing is
    // removed.
    explicit TemporaryBeside(const std::string& outputPath) {
        const fs::path out = tarn_tools::utf8Path(outputPath);
        folder_ = out.has_parent_path() ? tarn_tools::utf8String(out.parent_path()) : ".";
        const std::string name = tarn_tools::utf8String(out.filename());
        std::string pattern = tarn_tools::utf8String(tarn_tools::utf8Path(folder_) / tarn_tools::utf8Path("." + name));
        pattern += ".merging-XXXXXX";
        // The permissions of the old output, or those a new file gets.
        if (!tarn_tools::createUniqueFile(pattern, outputPath))
            throw OutputError("cannot create a temporary file in " + folder_ + " for " + outputPath + ": " +
                              std::strerror(errno));
        path_ = pattern;
    }
    ~TemporaryBeside() {
        if (!committed_) tarn_tools::removeFile(path_);
    }
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;

    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }
    // To be called once the rename has succeeded, when the file has its final name and must no
    // longer be cleaned up.
    void committed() { committed_ = true; }

private:
    std::string path_, folder_;
    bool committed_ = false;
};

// Makes the renames in this folder durable; syncing a file's contents does not by itself save its
// directory entry.
void syncFolder(const std::string& folder) {
    if (!tarn_tools::syncFolder(folder))
        throw OutputError("cannot sync the folder " + folder + ": " + std::strerror(errno));
}

void renameOver(const std::string& from, const std::string& to) {
    if (!tarn_tools::replaceFile(from, to))
        throw OutputError("cannot rename " + from + " to " + to + ": " + std::strerror(errno));
}

// Copies the shards into `out` (shard 1 whole, the others without their
// header), each read once and checked against its checksums as it is
// copied; returns the merged file's checkpoints, one after each shard.
// With `firstInPlace`, `out` is shard 1 itself: it is only read, checked and
// cut back to its recorded length, and the others are appended to it.
std::vector<Checkpoint> copyShards(const std::map<int, Shard>& byNumber, OutputFile& out,
                                   const std::function<void()>& pollStop, bool firstInPlace = false) {
    const std::string& header = byNumber.begin()->second.header;
    std::vector<Checkpoint> points{Checkpoint{0, header.size() + 1, 0, checksumOf(header + "\n")}};
    uint64_t lines = 0;
    for (const auto& [k, shard] : byNumber) {
        const uint64_t skip = k == 1 ? 0 : shard.header.size() + 1;
        const CheckpointCheck check =
            checkCheckpoints(shard.path, shard.journal.checkpoints, [&](std::string_view block, uint64_t offset) {
                pollStop();
                if (firstInPlace && k == 1) return;
                if (offset + block.size() <= skip) return;
                const uint64_t from = offset < skip ? skip - offset : 0;
                out.write(block.substr(static_cast<std::size_t>(from)));
            });
        if (check.changed)
            refuse(shard.path, describeRange(*check.changed, shard.path) +
                                   " no longer hold what its search wrote (the file was edited after it was written)");
        if (firstInPlace && k == 1) out.resumeAt(shard.journal.last().fileLength, check.prefix);
        lines += shard.journal.last().lines;
        points.push_back(Checkpoint{shard.journal.identity.endUnit, out.length(), lines, out.mark()});
    }
    return points;
}

// The journal of the whole search the merged file is, its checkpoints one
// after each shard, synced.
void writeMergedJournal(const std::string& path, const std::map<int, Shard>& byNumber,
                        const std::vector<Checkpoint>& points, std::optional<CsvChoice> csv) {
    const JournalIdentity& last = byNumber.rbegin()->second.journal.identity;
    const std::string& digest = byNumber.begin()->second.journal.identity.digest;
    JournalWriter journal = JournalWriter::create(path);
    // The merged file is recorded as shard 1 of 1, from unit 0 to the end unit of the
    // highest-numbered shard. points.front() goes in here, so the loop below starts at 1.
    journal.begin(JournalIdentity{digest, 1, 1, 0, last.endUnit}, csv, points.front());
    for (std::size_t i = 1; i < points.size(); ++i) journal.record(points[i]);
    journal.finish(points.back());
    journal.sync();
}

// --into-first: shard 1 becomes the output and the other shards are
// appended to it, so shard 1's bytes are never copied. Until the last
// renames nothing but shard 1's length changes, and a stopped or refused
// merge cuts it back; a merge killed part-way leaves shard 1 longer than
// its journal says, which the same merge run again cuts back. The merged
// journal is put in place before shard 1 is renamed to the output, so no
// moment pairs the output with a journal of another file. Returns the
// merged file's length.
uint64_t mergeIntoFirst(const std::string& target, const std::string& outputPath, const std::map<int, Shard>& byNumber,
                        const MergeOptions& options, const std::function<void()>& pollStop,
                        const std::string& leftAsItWas) {
    const Shard& first = byNumber.begin()->second;
    const uint64_t ownLength = first.journal.last().fileLength;
    OutputLock lock(target);
    {
        // Shard 1 is renamed to the output at the end: an empty file is
        // first, so that another file system is found before anything changes.
        TemporaryBeside probe(first.path), there(target);
        if (!tarn_tools::replaceFile(probe.path(), there.path()))
            throw OutputError("cannot merge --into-first: " + first.path + " cannot be renamed to " + outputPath +
                              " (" + std::strerror(errno) + "; it must be on the same file system)");
    }
    std::vector<Checkpoint> points;
    uint64_t length = 0;
    {
        OutputFile out(first.path, OutputFile::Mode::Keep);
        setStopAtOnceMessage(leftAsItWas + "; run the same merge again (it first cuts " + first.path +
                             " back to its own " + formatCount(ownLength) + " bytes)");
        try {
            points = copyShards(byNumber, out, pollStop, true);
            out.sync();
        } catch (...) {
            out.truncate(ownLength);
            throw;
        }
        length = out.length();
    }  // closed before the rename, which Windows makes of no open file

    TemporaryBeside tempJournal(journalPath(outputPath));
    writeMergedJournal(tempJournal.path(), byNumber, points,
                       options.csv ? std::optional<CsvChoice>(CsvChoice{options.csvBom}) : std::nullopt);
    setStopAtOnceMessage("");
    renameOver(tempJournal.path(), journalPath(outputPath));
    tempJournal.committed();
    lock.replaceWith(first.path, target);
    if (!tarn_tools::removeFile(journalPath(first.path)))
        throw OutputError("cannot remove " + journalPath(first.path) + ": " + std::strerror(errno));
    const fs::path moved = tarn_tools::utf8Path(first.path);
    const std::string fromFolder = moved.has_parent_path() ? tarn_tools::utf8String(moved.parent_path()) : ".";
    syncFolder(tempJournal.folder());
    std::error_code ec;
    if (!fs::equivalent(tarn_tools::utf8Path(fromFolder), tarn_tools::utf8Path(tempJournal.folder()), ec))
        syncFolder(fromFolder);
    return length;
}

// An --into-first merge killed after shard 1 was renamed to the output has
// done its work: the output holds the whole merge with its finished journal,
// and only shard 1's old journal may be left. The same merge run again
// finds that state (one given path gone, the output's journal finished, of
// the request of every shard still there, which are 2 to N, and the output
// of the length it records), removes the leftover journal and reports the
// merge instead of refusing a shard that is gone. nullopt for any other state.
std::optional<MergeSummary> finishedIntoFirst(const std::string& outputPath, const std::vector<std::string>& shardPaths) {
    std::error_code ec;
    std::vector<std::string> gone;
    for (const auto& path : shardPaths)
        if (!fs::exists(tarn_tools::utf8Path(path), ec)) gone.push_back(path);
    if (gone.size() != 1 || !fs::is_regular_file(tarn_tools::utf8Path(outputPath), ec)) return std::nullopt;
    std::optional<JournalState> merged;
    try {
        merged = readJournal(journalPath(outputPath));
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    if (!merged || !merged->finished || merged->identity.shards != 1 ||
        fs::file_size(tarn_tools::utf8Path(outputPath), ec) != merged->last().fileLength)
        return std::nullopt;
    std::set<int> present;
    int shards = 0;
    for (const auto& path : shardPaths) {
        if (path == gone.front()) continue;
        const Shard s = readShard(path);
        if (s.journal.identity.digest != merged->identity.digest || s.journal.identity.shard == 1) return std::nullopt;
        present.insert(s.journal.identity.shard);
        shards = s.journal.identity.shards;
    }
    if (static_cast<int>(present.size()) + 1 != shards && !(shards == 0 && present.empty())) return std::nullopt;
    const std::string leftover = journalPath(gone.front());
    if (fs::exists(tarn_tools::utf8Path(leftover), ec)) {
        const auto own = readJournal(leftover);
        if (!own || own->identity.digest != merged->identity.digest || own->identity.shard != 1) return std::nullopt;
        if (!tarn_tools::removeFile(leftover))
            throw OutputError("cannot remove " + leftover + ": " + std::strerror(errno));
    }
    MergeSummary summary;
    summary.shards = std::max(shards, 1);
    summary.lines = merged->last().lines;
    summary.bytes = merged->last().fileLength;
    return summary;
}

MergeSummary withCsv(MergeSummary summary, const std::string& outputPath, const std::string& csvPath,
                     const MergeOptions& options) {
    if (options.csv) {
        writeCsvFile(outputPath, csvPath, CsvOptions{RowSelection{}, false, options.csvBom});
        summary.csvPath = csvPath;
    }
    return summary;
}

}  // namespace

MergeSummary mergeShards(const std::string& outputPath, const std::vector<std::string>& shardPaths,
                         const MergeOptions& options) {
    if (outputPath.ends_with(".journal"))
        throw std::runtime_error("the output " + outputPath + " would be taken for the journal of " +
                                 outputPath.substr(0, outputPath.size() - 8) + ": choose another name");
    const std::string csvPath = options.csv ? csvPathFor(outputPath) : std::string();
    if (const auto clash = csvNameClash(outputPath, "merged file"); options.csv && clash)
        throw std::runtime_error(*clash);
    if (options.intoFirst)
        if (const auto done = finishedIntoFirst(outputPath, shardPaths)) return withCsv(*done, outputPath, csvPath, options);
    const std::map<int, Shard> byNumber = checkedShards(outputPath, shardPaths, options.intoFirst);

    std::error_code ec;
    const fs::path output = tarn_tools::utf8Path(outputPath);
    if (fs::is_directory(output, ec)) throw OutputError("cannot create " + outputPath + ": it is a directory");
    const bool existed = fs::exists(output, ec);
    // A device or a pipe (/dev/stdout) is written straight, without a journal.
    const bool regular = !existed || fs::is_regular_file(output, ec);
    const std::string leftAsItWas = outputPath + (existed ? " is as it was" : " was not created");
    const auto pollStop = [&] {
        if (!options.watchSignals) return;
        if (const int s = stopSignal(); s != 0)
            throw MergeStopped(s, std::string("merge stopped by ") + stopName(s) + ": " + leftAsItWas +
                                      "; run the merge again to finish it");
    };

    MergeSummary summary;
    summary.shards = static_cast<int>(byNumber.size());
    for (const auto& [k, shard] : byNumber) summary.lines += shard.journal.last().lines;
    if (!regular && options.intoFirst) {
        throw OutputError("cannot merge --into-first to " + outputPath + ": it is not a regular file");
    } else if (!regular) {
        OutputFile out(outputPath, OutputFile::Mode::Replace);
        copyShards(byNumber, out, pollStop);
        out.flush();
        summary.bytes = out.length();
    } else {
        // Through a symbolic link, the file it points to is replaced, not the link.
        const std::string target =
            fs::is_symlink(output, ec) ? tarn_tools::utf8String(fs::weakly_canonical(output, ec)) : outputPath;
        // The file's temporaries are beside the target, the journal's beside
        // the output's name (the two differ for a symbolic link).
        StaleTemporaries stale = removeStaleTemporaries(target);
        if (target != outputPath) {
            const StaleTemporaries beside = removeStaleTemporaries(outputPath);
            stale.files += beside.files;
            stale.bytes += beside.bytes;
        }
        // --into-first also makes its probe beside shard 1.
        if (const std::string& first = byNumber.begin()->second.path; options.intoFirst && !sameFile(first, target)) {
            const StaleTemporaries beside = removeStaleTemporaries(first);
            stale.files += beside.files;
            stale.bytes += beside.bytes;
        }
        if (stale.files > 0 && options.staleRemoved) options.staleRemoved(stale);
        if (options.intoFirst) {
            summary.bytes = mergeIntoFirst(target, outputPath, byNumber, options, pollStop, leftAsItWas);
            return withCsv(summary, outputPath, csvPath, options);
        }
        OutputLock lock(target);
        TemporaryBeside temp(target);
        setStopAtOnceMessage(leftAsItWas + "; remove the partial merge " + temp.path());
        OutputFile out(temp.path(), OutputFile::Mode::Replace);
        const std::vector<Checkpoint> points = copyShards(byNumber, out, pollStop);
        out.sync();
        summary.bytes = out.length();

        // The merged file's own journal, as a finished whole search leaves
        // it: a resume of it does nothing, and no older journal is left to
        // describe another file.
        TemporaryBeside tempJournal(journalPath(outputPath));
        setStopAtOnceMessage(leftAsItWas + "; remove the partial merge " + temp.path() + " and " + tempJournal.path());
        writeMergedJournal(tempJournal.path(), byNumber, points,
                           options.csv ? std::optional<CsvChoice>(CsvChoice{options.csvBom}) : std::nullopt);

        pollStop();
        // From here on the merge is whole: the old journal goes first, so
        // that no moment pairs the new file with the old file's journal.
        setStopAtOnceMessage("");
        if (!tarn_tools::removeFile(journalPath(outputPath)))
            throw OutputError("cannot remove " + journalPath(outputPath) + ": " + std::strerror(errno));
        lock.replaceWith(temp.path(), target);
        temp.committed();
        renameOver(tempJournal.path(), journalPath(outputPath));
        tempJournal.committed();
        syncFolder(temp.folder());
        if (!fs::equivalent(tarn_tools::utf8Path(tempJournal.folder()), tarn_tools::utf8Path(temp.folder()), ec))
            syncFolder(tempJournal.folder());
    }

    return withCsv(summary, outputPath, csvPath, options);
}

}  // namespace tarn_engine
