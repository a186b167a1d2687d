/*
 * Feeds the values of a request, one after another as decimal text, into a hash and prints it in
 * hexadecimal. The order of the calls and the separators are part of the input, so changing either
 * changes the digests, and ones recorded earlier no longer match.
 */
#include "engine/request_digest.hpp"

#include <cstdint>
#include <cstdio>
#include <string_view>

#ifndef TARN_VERSION
// Joined to string literals below, so a build that defines it must give a quoted string.
#define TARN_VERSION "unknown"
#endif

namespace tarn_engine {
namespace {

// FNV-1a, 64 bits: enough to tell requests apart, not meant as a defence.
class Fnv1a {
public:
    void add(std::string_view bytes) {
        // The unsigned type keeps bytes above 127 from being sign-extended into the upper bits of
        // the hash.
        for (const unsigned char c : bytes) hash_ = (hash_ ^ c) * 0x100000001B3ull;
    }
    // The semicolon keeps neighbours apart: 1 and 23 give "1;23;" while 12 and 3 give "12;3;".
    void add(int64_t value) {
        char text[32];
        const int n = std::snprintf(text, sizeof text, "%lld;", static_cast<long long>(value));
        add(std::string_view(text, static_cast<std::size_t>(n)));
    }
    template <typename Array>
    void addAll(const Array& values) {
        for (const auto v : values) add(static_cast<int64_t>(v));
        // Marks the end of the array: {1,2} and {3} give "1;2;|3;|", but {1} and {2,3} give
        // "1;|2;3;|".
        add(std::string_view("|"));
    }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

}  // namespace

std::string requestDigest(const tarn_tools::TimecalcArgs& a) {
    Fnv1a h;
    h.add(std::string_view("tarn " TARN_VERSION "|"));
    for (const int32_t v : {a.windowMode, a.lcgIvMode, a.patternMode, a.shuffleMode, a.inheritanceMode, a.ivPidMode,
                            a.keySearch})
        h.add(v);
    h.addAll(a.dateRange);
    for (const int32_t v : {a.advanceMin, a.advanceMax, a.ivFrameMin, a.ivFrameMax}) h.add(v);
    h.addAll(a.timeRange);
    h.addAll(a.keyRules);
    h.add(a.prefixKind);
    h.add(a.prefixBase);
    h.addAll(a.prefixWords);
    for (const int32_t v : {a.word5High, a.timer0Min, a.timer0Max, a.minTimer0Hits, a.messageWord7, a.messageWord6,
                            a.noPmBit})
        h.add(v);
    h.addAll(a.ivBounds);
    for (const int32_t v : {a.hiddenPowerType, a.hiddenPowerMin, a.ivOrderShifted, a.natureOffset, a.natureWanted,
                            a.lcgPidKind, a.lcgIdA, a.lcgIdB, a.percentBand, a.thresholdClass, a.groupMask})
        h.add(v);
    h.addAll(a.wantedDraws);
    h.add(a.runLength);
    h.add(a.patternVariant);
    h.addAll(a.parentIvs);
    for (const int32_t v : {a.natureRule, a.abilitySlot, a.genderClass, a.inheritanceVariant, a.idA, a.idB,
                            a.pidRule, a.pidNature, a.topBitRule})
        h.add(v);
    const auto& c = a.cells;
    for (const int32_t v : {c.progressOut, c.resultCountOut, c.continueFlag, c.yearOut, c.monthOut, c.dayOut})
        h.add(v);
    // Sixteen digits and the closing zero; small hashes are padded to the same length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h.value()));
    return text;
}

}  // namespace tarn_engine
