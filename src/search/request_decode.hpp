// From the 55 raw arguments of timecalc to a SearchRequest.
#pragma once

#include <cstdint>

#include "search/request.hpp"

namespace tarn {

// The arguments as passed, cells left out (they stay with the caller).
struct RawArguments {
    int32_t windowMode, lcgIvMode, patternMode, shuffleMode, inheritanceMode, ivPidMode, keySearch;
    const int32_t* dateRange;
    int32_t advanceMin, advanceMax, ivFrameMin, ivFrameMax;
    const int32_t* timeRange;
    const uint8_t* keyRules;
    int32_t prefixKind, prefixBase;
    const int32_t* prefixWords;
    int32_t word5High, timer0Min, timer0Max, minTimer0Hits, messageWord7, messageWord6, noPmBit;
    const int32_t* ivBounds;
    int32_t hiddenPowerType, hiddenPowerMin, ivOrderShifted, natureOffset, natureWanted, lcgPidKind, lcgIdA,
        lcgIdB, percentBand, thresholdClass, groupMask;
    const int32_t* wantedDraws;
    int32_t runLength, patternVariant;
    const int32_t* parentIvs;
    int32_t natureRule, abilitySlot, genderClass, inheritanceVariant, idA, idB, pidRule, pidNature, topBitRule;
};

// Flags are read by their lowest byte. A null array reads as zeros, and
// keyRules is read only when keySearch is on.
SearchRequest decodeRequest(const RawArguments& raw);

}  // namespace tarn
