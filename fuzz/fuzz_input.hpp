// The fuzz input format: the 55 arguments of timecalc, one after another in
// call order, each integer as a tag byte that picks a small number, a value
// from a table of edges, or four raw little-endian bytes that follow. Missing
// bytes read as zero. keyRules is 11 plain bytes. A trailing options byte
// passes null arrays and cells and a stop cell cleared before the call.
#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/timecalc_args.hpp"

namespace tarn_fuzz {

// Edges the library must hold at: table and output ends, the 2800 limit,
// Timer0 ends, calendar ends and the ends of the 32-bit range.
inline constexpr std::array<int32_t, 32> kEdges{
    INT_MIN,     INT_MIN + 1, -65536, -65535, -2801, -2800, -624, -619, -100, 12,    13,    23,    24,    28,    29,   31,
    59,          60,          99,     100,    612,   617,   618,   619,   623,  624,   2799,  2800,  2801,  3000,  65535, INT_MAX};

inline constexpr uint8_t kSmallTags = 0x40;  // tags 0x00..0x3F: the numbers -16..47
inline constexpr uint8_t kEdgeTags = 0x60;   // tags 0x40..0x5F: kEdges
inline constexpr uint8_t kRawTag = 0xFF;     // tags 0x60..0xFF: four raw bytes follow

enum Options : uint8_t {
    kNullKeyRules = 1 << 0,
    kNullWordArrays = 1 << 1,  // prefixWords, wantedDraws, parentIvs
    kNullIvBounds = 1 << 2,
    kNullRangeArrays = 1 << 3,  // dateRange, timeRange
    kNullValueCells = 1 << 4,   // progressOut, resultCountOut and the date cells
    kNullContinueFlag = 1 << 5,
    kStoppedBeforeTheCall = 1 << 6,
};

class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    int32_t integer() {
        const uint8_t tag = byte();
        if (tag < kSmallTags) return static_cast<int32_t>(tag) - 16;
        if (tag < kEdgeTags) return kEdges[tag - kSmallTags];
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }
    template <std::size_t N>
    void integers(std::array<int32_t, N>& a) {
        for (auto& v : a) v = integer();
    }
    void field(int32_t& v) { v = integer(); }
    void field(uint8_t& b) { b = byte(); }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

class Writer {
public:
    void integer(int32_t v) {
        if (v >= -16 && v < 48) return bytes_.push_back(static_cast<uint8_t>(v + 16));
        for (std::size_t i = 0; i < kEdges.size(); ++i)
            if (kEdges[i] == v) return bytes_.push_back(static_cast<uint8_t>(kSmallTags + i));
        bytes_.push_back(kRawTag);
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    }
    template <std::size_t N>
    void integers(const std::array<int32_t, N>& a) {
        for (int32_t v : a) integer(v);
    }
    void byte(uint8_t b) { bytes_.push_back(b); }
    void field(int32_t v) { integer(v); }
    void field(uint8_t b) { byte(b); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Both directions walk the arguments in this one order.
template <typename Io, typename Args>
void visitArguments(Io& io, Args& a) {
    auto one = [&io](auto& v) { io.field(v); };
    one(a.windowMode), one(a.lcgIvMode), one(a.patternMode), one(a.shuffleMode), one(a.inheritanceMode);
    one(a.ivPidMode), one(a.keySearch);
    io.integers(a.dateRange);
    one(a.advanceMin), one(a.advanceMax), one(a.ivFrameMin), one(a.ivFrameMax);
    io.integers(a.timeRange);
    for (auto& b : a.keyRules) io.field(b);
    one(a.prefixKind), one(a.prefixBase);
    io.integers(a.prefixWords);
    one(a.word5High), one(a.timer0Min), one(a.timer0Max), one(a.minTimer0Hits), one(a.messageWord7);
    one(a.messageWord6), one(a.noPmBit);
    io.integers(a.ivBounds);
    one(a.hiddenPowerType), one(a.hiddenPowerMin), one(a.ivOrderShifted), one(a.natureOffset), one(a.natureWanted);
    one(a.lcgPidKind), one(a.lcgIdA), one(a.lcgIdB), one(a.percentBand), one(a.thresholdClass), one(a.groupMask);
    io.integers(a.wantedDraws);
    one(a.runLength), one(a.patternVariant);
    io.integers(a.parentIvs);
    one(a.natureRule), one(a.abilitySlot), one(a.genderClass), one(a.inheritanceVariant), one(a.idA), one(a.idB);
    one(a.pidRule), one(a.pidNature), one(a.topBitRule);
}

}  // namespace tarn_fuzz
