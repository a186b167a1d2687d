/*
 * Copies the caller's raw arguments into a SearchRequest in one pass. Flag slots shrink to
 * booleans, arrays go through one helper that copes with null, and the message slots are gathered
 * into the request's message fields, the prefix by way of messagePrefix(). Other numbers are
 * copied as they are, so limits are left to the code that uses them.
 */
#include "search/request_decode.hpp"

#include <array>
#include <cstddef>

namespace tarn {
namespace {

// The pointer carries no length: a non-null source must have at least N readable elements.
template <typename T, std::size_t N>
std::array<T, N> readArray(const T* source) {
    // The empty braces zero the array; without them a null source would return indeterminate
    // values.
    std::array<T, N> a{};
    if (source != nullptr)
        for (std::size_t i = 0; i < N; ++i) a[i] = source[i];
    return a;
}

}  // namespace

SearchRequest decodeRequest(const RawArguments& a) {
    SearchRequest r;
    r.windowMode = flagOn(a.windowMode);
    r.lcgIvMode = flagOn(a.lcgIvMode);
    r.patternMode = flagOn(a.patternMode);
    r.shuffleMode = flagOn(a.shuffleMode);
    r.inheritanceMode = flagOn(a.inheritanceMode);
    r.ivPidMode = flagOn(a.ivPidMode);
    r.keySearch = flagOn(a.keySearch);
    r.dateRange = readArray<int32_t, 6>(a.dateRange);
    r.advanceMin = a.advanceMin;
    r.advanceMax = a.advanceMax;
    r.ivFrameMin = a.ivFrameMin;
    r.ivFrameMax = a.ivFrameMax;
    r.timeRange = readArray<int32_t, 6>(a.timeRange);
    // Tests the flag decoded above, so it must stay after that line; before it, keyRules would
    // keep its zeros in every search.
    if (r.keySearch) r.keyRules = readArray<uint8_t, 11>(a.keyRules);
    r.message.prefix = messagePrefix(a.prefixKind, a.prefixBase, readArray<int32_t, 5>(a.prefixWords));
    // A negative slot is cut to its low 16 bits: -1 gives 0xFFFF.
    r.message.word5High = static_cast<uint16_t>(a.word5High & 0xFFFF);
    r.timer0Min = a.timer0Min;
    r.timer0Max = a.timer0Max;
    r.minTimer0Hits = a.minTimer0Hits;
    r.message.word7 = static_cast<uint32_t>(a.messageWord7);
    r.message.word6 = static_cast<uint32_t>(a.messageWord6);
    // Looser than flagOn(): 2 sets this bit although it would leave a flag off.
    r.message.noPmBit = (a.noPmBit & 0xFF) != 0;  // the lowest byte, any nonzero value
    r.ivBounds = readArray<int32_t, 12>(a.ivBounds);
    r.hiddenPowerType = a.hiddenPowerType;
    r.hiddenPowerMin = a.hiddenPowerMin;
    r.ivOrderShifted = flagOn(a.ivOrderShifted);
    r.natureOffset = a.natureOffset;
    r.natureWanted = a.natureWanted;
    r.lcgPidKind = a.lcgPidKind;
    r.lcgIdA = a.lcgIdA;
    r.lcgIdB = a.lcgIdB;
    r.percentBand = a.percentBand;
    r.thresholdClass = a.thresholdClass;
    r.groupMask = static_cast<uint8_t>(a.groupMask & 0xFF);
    r.wantedDraws = readArray<int32_t, 6>(a.wantedDraws);
    r.runLength = a.runLength;
    r.firstPattern = flagOn(a.patternVariant);
    r.parentIvs = readArray<int32_t, 12>(a.parentIvs);
    r.natureRule = a.natureRule;
    r.abilitySlot = a.abilitySlot;
    r.genderClass = a.genderClass;
    r.inheritanceVariant = a.inheritanceVariant;
    r.idA = a.idA;
    r.idB = a.idB;
    r.pidRule = a.pidRule;
    r.pidNature = a.pidNature;
    r.topBitRule = flagOn(a.topBitRule);
    return r;
}

}  // namespace tarn
