// The 55 arguments of timecalc as named values, ready to pass through the
// library's function pointer. Tools fill them by parameter name.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tarn/tarn.h"

namespace tarn_tools {

struct TimecalcArgs {
    int32_t windowMode = 0, lcgIvMode = 0, patternMode = 0, shuffleMode = 0, inheritanceMode = 0, ivPidMode = 0;
    int32_t keySearch = 0;
    std::array<int32_t, 6> dateRange{13, 1, 1, 13, 1, 1};
    int32_t advanceMin = 0, advanceMax = 0, ivFrameMin = 0, ivFrameMax = 0;
    std::array<int32_t, 6> timeRange{};
    std::array<uint8_t, 11> keyRules{};
    int32_t prefixKind = 0, prefixBase = 0;
    std::array<int32_t, 5> prefixWords{};
    int32_t word5High = 0, timer0Min = 0, timer0Max = 0, minTimer0Hits = 0;
    int32_t messageWord7 = 0, messageWord6 = 0, noPmBit = 0;
    std::array<int32_t, 12> ivBounds{31, 31, 31, 31, 31, 31, 0, 0, 0, 0, 0, 0};
    int32_t hiddenPowerType = -1, hiddenPowerMin = 0, ivOrderShifted = 0;
    int32_t natureOffset = 0, natureWanted = 0, lcgPidKind = 0, lcgIdA = 0, lcgIdB = 0;
    int32_t percentBand = 0, thresholdClass = 0, groupMask = 0;
    std::array<int32_t, 6> wantedDraws{};
    int32_t runLength = 0, patternVariant = 0;
    std::array<int32_t, 12> parentIvs{};
    int32_t natureRule = 0, abilitySlot = 0, genderClass = 0, inheritanceVariant = 0;
    int32_t idA = 0, idB = 0, pidRule = 0, pidNature = 0, topBitRule = 0;

    // The six cells; the caller of call() owns them through this object.
    struct Cells {
        int32_t progressOut = 0, resultCountOut = 0, continueFlag = 1, yearOut = 0, monthOut = 0, dayOut = 0;
        bool operator==(const Cells&) const = default;
    };
    alignas(4) Cells cells;

    // The worked example of a search: 2 January 2013 at 15:04:05, Timer0
    // 0xC79 to 0xC7B, the console words 0x60, 0x1234 and 0x56789ABC, IV
    // frames 0 to 5 with every bound open: an IvSearch of three seeds.
    static TimecalcArgs typicalSearch() {
        TimecalcArgs a;
        a.dateRange = {13, 1, 2, 13, 1, 2};
        a.timeRange = {15, 4, 5, 15, 4, 5};
        a.timer0Min = 0xC79;
        a.timer0Max = 0xC7B;
        a.word5High = 0x60;
        a.messageWord6 = 0x1234;
        a.messageWord7 = 0x56789ABC;
        a.ivFrameMin = 0;
        a.ivFrameMax = 5;
        return a;
    }

    // Sets a parameter by its name; false for an unknown name or a value
    // count that does not fit the parameter.
    bool set(const std::string& name, const std::vector<int64_t>& values);

    void call(tarn_timecalc_fn timecalc);

    bool operator==(const TimecalcArgs&) const = default;
};

}  // namespace tarn_tools
