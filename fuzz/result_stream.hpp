// Checks of a result file that read it in pieces, never whole: an input may
// make the library write up to the output cap, and the harness must not
// hold that in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarn_fuzz {

struct ResultSummary {
    bool exists = false;
    uint64_t bytes = 0;
    int64_t lines = 0;             // CR LF pairs
    bool endsWithLineEnd = false;  // the last two bytes are CR LF
};

ResultSummary summarizeResult(const std::string& path);

// The offset of the first byte where the two files differ, one being
// longer counting as a difference at the shorter one's end; nullopt when
// they are equal. With `prefixOnly`, only the shorter file's length is
// compared.
std::optional<uint64_t> firstDifference(const std::string& a, const std::string& b, bool prefixOnly = false);

}  // namespace tarn_fuzz
