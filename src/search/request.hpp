// The 55 arguments of one search, decoded once.
#pragma once

#include <array>
#include <cstdint>

#include "seed/message_fields.hpp"

namespace tarn {

// The filter that runs for every seed.
enum class SearchMode {
    IvSearch,
    IvPidSearch,
    WindowSearch,
    PatternSearch,
    ShuffleMatchSearch,
    LcgIvNatureSearch,
    InheritanceSearch,
};

// How far the linear congruential table is filled for every seed.
enum class TableFill { None, Standard, Nature };

// A flag slot is on only when its lowest byte equals 1.
constexpr bool flagOn(int32_t slot) { return (slot & 0xFF) == 1; }

struct SearchRequest {
    // Mode flags, already reduced to on or off.
    bool windowMode = false;
    bool lcgIvMode = false;
    bool patternMode = false;
    bool shuffleMode = false;
    bool inheritanceMode = false;
    bool ivPidMode = false;
    bool keySearch = false;

    std::array<int32_t, 6> dateRange{};  // start y, m, d, end y, m, d
    int32_t advanceMin = 0;
    int32_t advanceMax = 0;  // as passed; see effectiveAdvanceMax()
    int32_t ivFrameMin = 0;
    int32_t ivFrameMax = 0;
    std::array<int32_t, 6> timeRange{};  // h, m, s minima, then maxima
    std::array<uint8_t, 11> keyRules{};  // all zero unless keySearch

    // prefixKind, prefixBase, prefixWords, word5High, messageWord7,
    // messageWord6 and noPmBit, decoded into the message words they give.
    MessageFields message;
    int32_t timer0Min = 0;
    int32_t timer0Max = 0;
    int32_t minTimer0Hits = 0;

    std::array<int32_t, 12> ivBounds{};  // maxima H..S, then minima H..S
    int32_t hiddenPowerType = -1;
    int32_t hiddenPowerMin = 0;
    bool ivOrderShifted = false;

    int32_t natureOffset = 0;
    int32_t natureWanted = 0;
    int32_t lcgPidKind = 0;
    int32_t lcgIdA = 0;
    int32_t lcgIdB = 0;

    int32_t percentBand = 0;
    int32_t thresholdClass = 0;
    uint8_t groupMask = 0;  // lowest byte of the slot

    std::array<int32_t, 6> wantedDraws{};
    int32_t runLength = 0;
    bool firstPattern = false;  // patternVariant: on selects pattern 1, off pattern 2

    std::array<int32_t, 12> parentIvs{};
    int32_t natureRule = 0;
    int32_t abilitySlot = 0;
    int32_t genderClass = 0;
    int32_t inheritanceVariant = 0;
    int32_t idA = 0;
    int32_t idB = 0;
    int32_t pidRule = 0;
    int32_t pidNature = 0;
    bool topBitRule = false;

    // advanceMax limited to 2800, as every mode and the table fill see it.
    int32_t effectiveAdvanceMax() const { return advanceMax > 2800 ? 2800 : advanceMax; }
    // The Timer0 values of the range, in 64 bits (it may hold 2^32); 0 when
    // the range is empty.
    int64_t timer0Count() const {
        const int64_t count = int64_t{timer0Max} - timer0Min + 1;
        return count > 0 ? count : 0;
    }

    // The three independent decisions taken from the mode flags.
    SearchMode mode() const;
    int headerNumber() const;  // 1 to 6
    TableFill tableFill() const;
};

}  // namespace tarn
