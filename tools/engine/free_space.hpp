// How much room the file system of an output has left.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarn_engine {

// Bytes an unprivileged process may still write on the file system that
// holds `outputPath` (its folder, when the file does not exist yet), plus
// the bytes the file holds now beyond `keptBytes` (a search empties or cuts
// back the file before it writes). Nullopt when the output is not a regular
// file (/dev/null, a pipe) or the file system cannot tell. `freeBytes`, when
// given, stands for the file system's own figure (a test hook).
std::optional<uint64_t> roomFor(const std::string& outputPath, uint64_t keptBytes,
                                std::optional<uint64_t> freeBytes = std::nullopt);

}  // namespace tarn_engine
