// The arguments of TimecalcArgs as the library's decoder takes them, for
// tools and tests that run the C++ core in-process.
#pragma once

#include "common/timecalc_args.hpp"
#include "search/request_decode.hpp"

namespace tarn_tools {

// The initializer is positional, so its order must follow the members of RawArguments; most
// neighbours are plain int32_t, and two swapped ones would still compile (messageWord7 comes
// before messageWord6). The arrays go in as pointers into `a`, so keep `a` alive while the result
// is in use. The six output cells are not passed on, which leaves 49 of the 55 arguments.
inline tarn::RawArguments rawArguments(const TimecalcArgs& a) {
    return tarn::RawArguments{
        a.windowMode,    a.lcgIvMode,       a.patternMode,    a.shuffleMode,     a.inheritanceMode,
        a.ivPidMode,     a.keySearch,       a.dateRange.data(), a.advanceMin,    a.advanceMax,
        a.ivFrameMin,    a.ivFrameMax,      a.timeRange.data(), a.keyRules.data(), a.prefixKind,
        a.prefixBase,    a.prefixWords.data(), a.word5High,   a.timer0Min,       a.timer0Max,
        a.minTimer0Hits, a.messageWord7,    a.messageWord6,   a.noPmBit,         a.ivBounds.data(),
        a.hiddenPowerType, a.hiddenPowerMin, a.ivOrderShifted, a.natureOffset,    a.natureWanted,
        a.lcgPidKind,    a.lcgIdA,          a.lcgIdB,         a.percentBand,     a.thresholdClass,
        a.groupMask,     a.wantedDraws.data(), a.runLength,   a.patternVariant,  a.parentIvs.data(),
        a.natureRule,    a.abilitySlot,     a.genderClass,    a.inheritanceVariant, a.idA,
        a.idB,           a.pidRule,         a.pidNature,      a.topBitRule};
}

}  // namespace tarn_tools
