/*
 * Checks a file against recorded checksums in one forward pass, a block of at most 1 MiB at a
 * time. Reads are cut at each checkpoint, so the running checksum covers exactly the bytes before
 * that point when the two are compared. One check only reports the first mismatch and can hand its
 * blocks to a callback; the other also keeps the last point that held. Read errors are thrown,
 * while a file that ends too early counts as a mismatch.
 */
#include "engine/checkpoint_check.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/native_file.hpp"
#include "engine/human_units.hpp"

namespace tarn_cli {
namespace {

constexpr std::size_t kBlock = 1 << 20;

class ReadFile {
public:
    explicit ReadFile(const std::string& path) : path_(path) {
        if (!file_.open(path, tarn_tools::NativeFile::Open::Read))
            throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    }
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;

    // Up to `want` bytes; 0 at the end of the file.
    std::size_t read(char* into, std::size_t want) {
        const long long n = file_.readSome(into, want);
        // A negative count has to be caught before the cast, which would turn it into a huge size.
        if (n < 0) throw std::runtime_error("cannot read " + path_ + ": " + std::strerror(errno));
        return static_cast<std::size_t>(n);
    }

private:
    std::string path_;
    tarn_tools::NativeFile file_;
};

}  // namespace

CheckpointCheck checkCheckpoints(const std::string& path, const std::vector<Checkpoint>& checkpoints,
                                 const std::function<void(std::string_view, uint64_t)>& each) {
    CheckpointCheck result;
    ReadFile file(path);
    std::string block(kBlock, '\0');
    uint64_t at = 0, matched = 0;
    for (const Checkpoint& point : checkpoints) {
        // Checkpoints are recorded in file order; one out of order cannot
        // be checked by a forward read and counts as a mismatch.
        bool missing = point.fileLength < at;
        while (!missing && at < point.fileLength) {
            // With points at 1,000 and 1,440, the second span asks for at most 440 bytes.
            const auto want = static_cast<std::size_t>(std::min<uint64_t>(kBlock, point.fileLength - at));
            const std::size_t n = file.read(block.data(), want);
            if (n == 0) {
                missing = true;
                break;
            }
            const std::string_view bytes(block.data(), n);
            result.prefix.add(bytes);
            // The callback gets bytes before their checkpoint is compared, so what it makes of
            // them holds only if `changed` stays empty.
            if (each) each(bytes, at);
            at += n;
        }
        if (missing || result.prefix.value() != point.checksum) {
            result.changed = ByteRange{matched, point.fileLength};
            return result;
        }
        matched = point.fileLength;
    }
    return result;
}

TrustedPrefix trustedPrefix(const std::string& path, const std::vector<Checkpoint>& checkpoints, uint64_t fileSize) {
    TrustedPrefix result;
    ReadFile file(path);
    std::string block(kBlock, '\0');
    RunningChecksum running;
    uint64_t at = 0;
    for (std::size_t i = 0; i < checkpoints.size(); ++i) {
        const Checkpoint& point = checkpoints[i];
        const uint64_t matched = result.last ? checkpoints[*result.last].fileLength : 0;
        // Out of order: not a point a forward read can check.
        bool fails = point.fileLength < at;
        // Set afresh for each point, so it describes the one that fails. With points at 1,000 and
        // 1,440 and a file of 1,200 bytes, the second fails here unread.
        result.beyondEnd = !fails && point.fileLength > fileSize;
        fails = fails || result.beyondEnd;
        while (!fails && at < point.fileLength) {
            const auto want = static_cast<std::size_t>(std::min<uint64_t>(kBlock, point.fileLength - at));
            const std::size_t n = file.read(block.data(), want);
            if (n == 0) {
                result.beyondEnd = fails = true;
                break;
            }
            running.add(std::string_view(block.data(), n));
            at += n;
        }
        if (fails || running.value() != point.checksum) {
            result.doubtful = ByteRange{matched, point.fileLength};
            return result;
        }
        result.last = i;
        // Copied only on a match, which keeps the bytes of a failing span out of the result.
        result.prefix = running;
    }
    return result;
}

std::string describeRange(const ByteRange& range, const std::string& path) {
    // `to` is exclusive but the text is inclusive; zero stays zero because the unsigned
    // subtraction would wrap.
    return "bytes " + formatCount(range.from) + " to " + formatCount(range.to == 0 ? 0 : range.to - 1) + " of " + path;
}

}  // namespace tarn_cli
