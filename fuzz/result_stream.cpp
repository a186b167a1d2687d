/*
 * Summarizes one result file or compares two, holding one fixed buffer for each open file. Both
 * loops read through readPiece and carry state from piece to piece: the last bytes seen for line
 * ends, the running offset for differences.
 */
#include "fuzz/result_stream.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

namespace tarn_fuzz {
namespace {

constexpr std::size_t kPiece = 64 << 10;

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// A failed open gives a null handle, which readPiece treats as an empty file.
File openForReading(const std::string& path) { return File(std::fopen(path.c_str(), "rb")); }

// Fills as much of the buffer as the file still has.
std::size_t readPiece(std::FILE* f, char* buffer) { return f ? std::fread(buffer, 1, kPiece, f) : 0; }

}  // namespace

ResultSummary summarizeResult(const std::string& path) {
    ResultSummary s;
    File f = openForReading(path);
    if (!f) return s;
    s.exists = true;
    auto buffer = std::make_unique<char[]>(kPiece);
    char previous = 0;  // the last byte of the previous piece, for a CR LF across pieces
    char last[2] = {0, 0};
    for (std::size_t n; (n = readPiece(f.get(), buffer.get())) > 0;) {
        for (std::size_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n' && previous == '\r') ++s.lines;
            previous = buffer[i];
        }
        // A one-byte piece shifts the older byte along: after a piece ending in CR, a lone LF
        // gives CR LF.
        last[0] = n >= 2 ? buffer[n - 2] : last[1];
        last[1] = buffer[n - 1];
        s.bytes += n;
    }
    s.endsWithLineEnd = s.bytes >= 2 && last[0] == '\r' && last[1] == '\n';
    return s;
}

std::optional<uint64_t> firstDifference(const std::string& a, const std::string& b, bool prefixOnly) {
    File fa = openForReading(a), fb = openForReading(b);
    auto bufferA = std::make_unique<char[]>(kPiece), bufferB = std::make_unique<char[]>(kPiece);
    for (uint64_t offset = 0;;) {
        const std::size_t na = readPiece(fa.get(), bufferA.get());
        const std::size_t nb = readPiece(fb.get(), bufferB.get());
        const std::size_t common = std::min(na, nb);
        const auto mismatch = std::mismatch(bufferA.get(), bufferA.get() + common, bufferB.get());
        // Index 7 of the second piece is reported as 65536 + 7 = 65543.
        if (mismatch.first != bufferA.get() + common) return offset + static_cast<uint64_t>(mismatch.first - bufferA.get());
        // The common bytes are equal here, so unequal counts mean that one file ended first, at
        // offset + common.
        if (na != nb) return prefixOnly ? std::nullopt : std::optional<uint64_t>(offset + common);
        if (na == 0) return std::nullopt;
        // Both counts are equal at this point, so one offset serves both files.
        offset += na;
    }
}

}  // namespace tarn_fuzz
