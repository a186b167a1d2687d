// `tarn merge`: shard files of one request joined into the file the whole
// search writes.
#pragma once

#include <string>
#include <vector>

namespace tarn_cli {

// Checks every shard against its journal (same request, same number of
// shards, each of 1 to N present once, each finished and of its recorded
// length, the same header) and writes the first shard whole, then the lines
// of the others in shard order, and beside it the journal of a finished
// whole search. Throws std::runtime_error naming the bad shard; OutputError
// when the output cannot be written.
void mergeShards(const std::string& outputPath, const std::vector<std::string>& shardPaths);

}  // namespace tarn_cli
