#include "engine/shard_merge.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "common/utf8_path.hpp"
#include "engine/journal.hpp"
#include "engine/output_file.hpp"

namespace tarn_cli {
namespace {

struct Shard {
    std::string path;
    JournalState journal;
    std::string header;  // the first line, CR kept
};

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    throw std::runtime_error("shard " + path + ": " + why);
}

Shard readShard(const std::string& path) {
    const auto journal = readJournal(journalPath(path));
    if (!journal) refuse(path, "no journal " + journalPath(path) + " (not written by tarn search --shard)");
    if (!journal->finished)
        refuse(path, "unfinished (continue it with tarn search REQUEST --shard " + std::to_string(journal->identity.shard) +
                         "/" + std::to_string(journal->identity.shards) + " --output " + path + " --resume)");
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(tarn_tools::utf8Path(path), ec);
    if (ec) refuse(path, ec.message());
    if (size != journal->last.fileLength)
        refuse(path, "holds " + std::to_string(size) + " bytes, its journal says " +
                         std::to_string(journal->last.fileLength) + ": the file was changed");
    std::ifstream in(tarn_tools::utf8Path(path), std::ios::binary);
    if (!in) refuse(path, std::strerror(errno));
    std::string header;
    std::getline(in, header);
    return Shard{path, *journal, header};
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;  // false when either is missing
    return std::filesystem::equivalent(tarn_tools::utf8Path(a), tarn_tools::utf8Path(b), ec);
}

}  // namespace

void mergeShards(const std::string& outputPath, const std::vector<std::string>& shardPaths) {
    if (shardPaths.empty()) throw std::runtime_error("no shard files given");
    std::map<int, Shard> byNumber;
    int shards = 0;
    std::string digest;
    for (const auto& path : shardPaths) {
        if (sameFile(path, outputPath)) refuse(path, "is the output file itself");
        Shard s = readShard(path);
        const JournalIdentity& id = s.journal.identity;
        if (digest.empty()) {
            digest = id.digest;
            shards = id.shards;
        } else if (id.digest != digest) {
            refuse(path, "belongs to another request than " + shardPaths.front());
        } else if (id.shards != shards) {
            refuse(path, "is shard " + std::to_string(id.shard) + "/" + std::to_string(id.shards) + ", not of " +
                             std::to_string(shards) + " shards like " + shardPaths.front());
        }
        if (const auto it = byNumber.find(id.shard); it != byNumber.end())
            refuse(path, "is shard " + std::to_string(id.shard) + "/" + std::to_string(shards) + " again (also " +
                             it->second.path + ")");
        byNumber.emplace(id.shard, std::move(s));
    }
    for (int k = 1; k <= shards; ++k)
        if (byNumber.find(k) == byNumber.end())
            throw std::runtime_error("shard " + std::to_string(k) + "/" + std::to_string(shards) + " is missing");
    for (const auto& [k, shard] : byNumber)
        if (shard.header != byNumber.begin()->second.header) refuse(shard.path, "its header differs from shard 1's");

    // Shard 1 whole, the others without their header line.
    OutputFile out(outputPath, OutputFile::Mode::Replace);
    std::vector<char> buffer(1 << 20);
    for (const auto& [k, shard] : byNumber) {
        std::ifstream in(tarn_tools::utf8Path(shard.path), std::ios::binary);
        if (!in) refuse(shard.path, std::strerror(errno));
        if (k > 1) in.ignore(static_cast<std::streamsize>(shard.header.size()) + 1);
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            out.write(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
        }
        if (in.bad()) refuse(shard.path, "cannot read");
    }
    out.flush();

    // The merged file's own journal, as a finished whole search leaves it:
    // a resume of it does nothing, and no older journal beside it is left
    // to describe another file.
    if (out.isRegularFile()) {
        const JournalIdentity& last = byNumber.rbegin()->second.journal.identity;
        uint64_t lines = 0;
        for (const auto& [k, shard] : byNumber) lines += shard.journal.last.lines;
        const Checkpoint end{last.endUnit, out.length(), lines};
        JournalWriter journal(journalPath(outputPath), JournalIdentity{digest, 1, 1, 0, last.endUnit}, end);
        journal.finish(end);
    }
}

}  // namespace tarn_cli
