// Reads a result file once and checks it against the checksums its journal
// recorded at each checkpoint: a resume and `tarn merge` trust only bytes
// that still are what the search wrote.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/journal.hpp"
#include "engine/running_checksum.hpp"

namespace tarn_cli {

// Bytes [from, to) of a file.
struct ByteRange {
    uint64_t from = 0, to = 0;
};

struct CheckpointCheck {
    // The span between the last checkpoint that matches and the first that
    // does not: somewhere in it the file was changed. None when all match.
    std::optional<ByteRange> changed;
    RunningChecksum prefix;  // of the bytes [0, last checkpoint) when all match
};

// Reads the file's bytes [0, checkpoints.back().fileLength) in order,
// handing each block and its offset to `each` (when given), and compares
// the checksum at every checkpoint. Stops at the first mismatch. Throws
// std::runtime_error naming the file when it cannot be read.
CheckpointCheck checkCheckpoints(const std::string& path, const std::vector<Checkpoint>& checkpoints,
                                 const std::function<void(std::string_view block, uint64_t offset)>& each = {});

// How far a file still holds what its journal vouches for.
struct TrustedPrefix {
    // The index of the last checkpoint whose bytes the file holds and match;
    // none when not even the first does.
    std::optional<std::size_t> last;
    RunningChecksum prefix;  // of the bytes [0, that checkpoint's length)
    // Where trust ends, when a later checkpoint fails: the span from the
    // last one that matches to the first that does not.
    std::optional<ByteRange> doubtful;
    bool beyondEnd = false;  // the first that fails lies past the file's end
};

// Reads the file (of `fileSize` bytes) once, in order, and finds the last
// checkpoint that still holds. Throws std::runtime_error naming the file
// when it cannot be read.
TrustedPrefix trustedPrefix(const std::string& path, const std::vector<Checkpoint>& checkpoints, uint64_t fileSize);

// "bytes 1,000 to 1,439 of r.txt".
std::string describeRange(const ByteRange& range, const std::string& path);

}  // namespace tarn_cli
