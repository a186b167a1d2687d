// The arguments of TimecalcArgs as the library's decoder takes them, for
// tools and tests that run the C++ core in-process (they link tarn_core).
#pragma once

#include "common/timecalc_args.hpp"
#include "search/request_decode.hpp"

namespace tarn_tools {

// Builds the decoder's view of the arguments without copying the arrays: each data() call hands
// over a pointer into the given object. That object must therefore outlive the result, and its
// arrays must not be resized or replaced while the result is in use. A temporary passed here lives
// only to the end of the full expression.
inline tarn::RawArguments rawArguments(const TimecalcArgs& a) {
    // Designated initialisers must follow the order in which RawArguments declares its fields. A
    // field left out of this list would silently take its default instead of the caller's value,
    // so a new argument has to be added here too.
    return tarn::RawArguments{
        .windowMode = a.windowMode, .lcgIvMode = a.lcgIvMode, .patternMode = a.patternMode,
        .shuffleMode = a.shuffleMode, .inheritanceMode = a.inheritanceMode, .ivPidMode = a.ivPidMode,
        .keySearch = a.keySearch, .dateRange = a.dateRange.data(), .advanceMin = a.advanceMin,
        .advanceMax = a.advanceMax, .ivFrameMin = a.ivFrameMin, .ivFrameMax = a.ivFrameMax,
        .timeRange = a.timeRange.data(), .keyRules = a.keyRules.data(), .prefixKind = a.prefixKind,
        .prefixBase = a.prefixBase, .prefixWords = a.prefixWords.data(), .word5High = a.word5High,
        .timer0Min = a.timer0Min, .timer0Max = a.timer0Max, .minTimer0Hits = a.minTimer0Hits,
        .messageWord7 = a.messageWord7, .messageWord6 = a.messageWord6, .noPmBit = a.noPmBit,
        .ivBounds = a.ivBounds.data(), .hiddenPowerType = a.hiddenPowerType, .hiddenPowerMin = a.hiddenPowerMin,
        .ivOrderShifted = a.ivOrderShifted, .natureOffset = a.natureOffset, .natureWanted = a.natureWanted,
        .lcgPidKind = a.lcgPidKind, .lcgIdA = a.lcgIdA, .lcgIdB = a.lcgIdB, .percentBand = a.percentBand,
        .thresholdClass = a.thresholdClass, .groupMask = a.groupMask, .wantedDraws = a.wantedDraws.data(),
        .runLength = a.runLength, .patternVariant = a.patternVariant, .parentIvs = a.parentIvs.data(),
        .natureRule = a.natureRule, .abilitySlot = a.abilitySlot, .genderClass = a.genderClass,
        .inheritanceVariant = a.inheritanceVariant, .idA = a.idA, .idB = a.idB, .pidRule = a.pidRule,
        .pidNature = a.pidNature, .topBitRule = a.topBitRule,
    };
}

}  // namespace tarn_tools
