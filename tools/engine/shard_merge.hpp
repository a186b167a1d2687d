// `tarn merge`: shard files of one request joined into the file the whole
// search writes.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarn_engine {

// Temporaries an earlier merge into the same output left when it was
// killed, removed before the merge starts.
struct StaleTemporaries {
    int files = 0;
    uint64_t bytes = 0;
};

struct MergeOptions {
    bool csv = false;     // also write the UTF-8 CSV beside the output
    bool csvBom = true;
    bool watchSignals = false;  // SIGINT and SIGTERM stop the merge (the caller installs the handlers)
    // Shard 1 becomes the output and the others are appended to it: shard 1
    // is not copied, and is gone (with its journal) once the merge is whole.
    bool intoFirst = false;
    std::function<void(const StaleTemporaries&)> staleRemoved;  // told once they are gone, when there were any
};

struct MergeSummary {
    int shards = 0;
    uint64_t lines = 0, bytes = 0;  // of the merged file, header included in the bytes
    std::string csvPath;            // empty when none was written
};

// A merge stopped by a signal: the output is as it was before (or absent,
// if it was), and the partial merge has been removed.
class MergeStopped : public std::runtime_error {
public:
    MergeStopped(int signal, const std::string& what) : std::runtime_error(what), signal_(signal) {}
    int signal() const { return signal_; }

private:
    int signal_;
};

// Checks every shard against its journal (same request, same number of
// shards, each of 1 to N present once, each finished, of its recorded
// length and with the checksums it recorded, the same header) and writes
// the first shard whole, then the lines of the others in shard order, and
// beside it the journal of a finished whole search. The merge goes into a
// temporary file beside the output, which replaces the output (file and
// folder synced first) only once it is whole; with intoFirst, shard 1 takes
// the temporary's place (see MergeOptions). Throws std::runtime_error
// naming the bad shard; OutputError when the output cannot be written;
// MergeStopped.
MergeSummary mergeShards(const std::string& outputPath, const std::vector<std::string>& shardPaths,
                         const MergeOptions& options = {});

}  // namespace tarn_engine
