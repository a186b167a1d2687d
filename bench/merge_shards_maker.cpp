// Writes a shard set for the merge benchmark (bench/merge_speed.sh): N shard
// files of one made-up request, BYTES in all, each with the journal a
// finished `tarn search --shard K/N` leaves (a checkpoint every 16 MB), so
// that `tarn merge` checks and joins them as it does real shards. Made
// directly: searches that write gigabytes would take far longer than the
// merge they feed.
//
//   tarn_merge_shards FOLDER BYTES N
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/journal.hpp"
#include "engine/running_checksum.hpp"

namespace {

constexpr uint64_t kCheckpointBytes = uint64_t{16} << 20;
const std::string kHeader = "Date,Time,Timer0,Seed,H,A,B,C,D,S,Nature,Hidden power\r\n";

// A result line of about 66 bytes that differs from line to line.
std::string lineOf(uint64_t n) {
    char line[96];
    const int length = std::snprintf(line, sizeof line, "13,%llu,%llu,%llu,%llu,%llu,3193,%016llx,31,31,31,31,31,31,Adamant\r\n",
                                     static_cast<unsigned long long>(n % 12 + 1), static_cast<unsigned long long>(n % 28 + 1),
                                     static_cast<unsigned long long>(n % 24), static_cast<unsigned long long>(n % 60),
                                     static_cast<unsigned long long>(n / 60 % 60),
                                     static_cast<unsigned long long>(n * 0x9e3779b97f4a7c15ULL));
    return std::string(line, static_cast<std::size_t>(length));
}

void writeShard(const std::string& folder, int k, int shards, uint64_t bytes, uint64_t& nextLine) {
    const std::string path = folder + "/shard-" + std::to_string(k) + "-of-" + std::to_string(shards) + ".txt";
    std::ofstream out(path, std::ios::binary);
    tarn_engine::RunningChecksum sum;
    tarn_engine::JournalWriter journal = tarn_engine::JournalWriter::create(path + ".journal");
    const auto first = static_cast<std::size_t>(k - 1) * 1000, end = first + 1000;
    out << kHeader;
    sum.add(kHeader);
    uint64_t length = kHeader.size(), lines = 0, sinceCheckpoint = 0;
    journal.begin(tarn_engine::JournalIdentity{"00000000feedface", k, shards, first, end}, std::nullopt,
                  tarn_engine::Checkpoint{first, length, 0, sum.value()});
    std::string block;
    while (length < bytes) {
        block.clear();
        while (block.size() < (1u << 20)) block += lineOf(nextLine++), ++lines;
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        sum.add(block);
        length += block.size();
        sinceCheckpoint += block.size();
        if (sinceCheckpoint >= kCheckpointBytes && length < bytes) {
            const auto unit = first + static_cast<std::size_t>(1000 * length / (bytes + 1));
            journal.record(tarn_engine::Checkpoint{unit, length, lines, sum.value()});
            sinceCheckpoint = 0;
        }
    }
    out.flush();
    if (!out) {
        std::fprintf(stderr, "tarn_merge_shards: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    journal.finish(tarn_engine::Checkpoint{end, length, lines, sum.value()});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tarn_merge_shards FOLDER BYTES N\n");
        return 2;
    }
    const std::string folder = argv[1];
    const uint64_t bytes = std::strtoull(argv[2], nullptr, 10);
    const int shards = std::atoi(argv[3]);
    if (shards < 1 || bytes == 0) {
        std::fprintf(stderr, "tarn_merge_shards: BYTES and N must be positive\n");
        return 2;
    }
    uint64_t nextLine = 0;
    for (int k = 1; k <= shards; ++k) writeShard(folder, k, shards, bytes / static_cast<uint64_t>(shards), nextLine);
    return 0;
}
