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

// "bytes 1,000 to 1,439 of r.txt".
std::string describeRange(const ByteRange& range, const std::string& path);

}  // namespace tarn_cli
