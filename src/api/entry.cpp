// The C entry points: a thin shell that decodes the arguments, owns the
// result file and lets no exception out.
#include <cstdio>
#include <new>
#include <type_traits>

#include "modes/mode_search.hpp"
#include "search/request.hpp"
#include "search/request_decode.hpp"
#include "search/result_file.hpp"
#include "tarn/tarn.h"

// The pointer types in tarn.h repeat both parameter lists by hand, so the build stops here when a
// type, the number of parameters or, on 32-bit Windows, the calling convention differs between the
// two. Two parameters of the same type that trade places go unnoticed, because a function type
// carries no names.
static_assert(std::is_same_v<decltype(&timecalc), tarn_timecalc_fn>, "timecalc and its pointer type differ");
static_assert(std::is_same_v<decltype(&Add), tarn_add_fn>, "Add and its pointer type differ");

extern "C" TARN_API void TARN_CALL timecalc(
    int32_t windowMode, int32_t lcgIvMode, int32_t patternMode, int32_t shuffleMode, int32_t inheritanceMode,
    int32_t ivPidMode, int32_t keySearch, const int32_t* dateRange, int32_t advanceMin, int32_t advanceMax,
    int32_t ivFrameMin, int32_t ivFrameMax, const int32_t* timeRange, const uint8_t* keyRules, int32_t prefixKind,
    int32_t prefixBase, const int32_t* prefixWords, int32_t word5High, int32_t timer0Min, int32_t timer0Max,
    int32_t minTimer0Hits, int32_t messageWord7, int32_t messageWord6, int32_t noPmBit, const int32_t* ivBounds,
    int32_t hiddenPowerType, int32_t hiddenPowerMin, int32_t ivOrderShifted, int32_t natureOffset,
    int32_t natureWanted, int32_t lcgPidKind, int32_t lcgIdA, int32_t lcgIdB, int32_t percentBand,
    int32_t thresholdClass, int32_t groupMask, const int32_t* wantedDraws, int32_t runLength,
    int32_t patternVariant, const int32_t* parentIvs, int32_t natureRule, int32_t abilitySlot, int32_t genderClass,
    int32_t inheritanceVariant, int32_t idA, int32_t idB, int32_t pidRule, int32_t pidNature, int32_t topBitRule,
    int32_t* progressOut, int32_t* resultCountOut, int32_t* continueFlag, int32_t* yearOut, int32_t* monthOut,
    int32_t* dayOut) {
    // C callers cannot handle a C++ exception, so everything that may throw stays inside this
    // block. The function returns void, so a failed search ends like a finished one.
    try {
        // Naming the fields keeps neighbouring int32_t arguments from being swapped silently; the
        // names must follow the order in which RawArguments declares them. The 49 inputs go in
        // here, the six cell pointers into CallerCells below. Decoding runs first, so an exception
        // from it ends the call before a ResultFile exists.
        const tarn::SearchRequest request = tarn::decodeRequest(tarn::RawArguments{
            .windowMode = windowMode, .lcgIvMode = lcgIvMode, .patternMode = patternMode,
            .shuffleMode = shuffleMode, .inheritanceMode = inheritanceMode, .ivPidMode = ivPidMode,
            .keySearch = keySearch, .dateRange = dateRange, .advanceMin = advanceMin, .advanceMax = advanceMax,
            .ivFrameMin = ivFrameMin, .ivFrameMax = ivFrameMax, .timeRange = timeRange, .keyRules = keyRules,
            .prefixKind = prefixKind, .prefixBase = prefixBase, .prefixWords = prefixWords, .word5High = word5High,
            .timer0Min = timer0Min, .timer0Max = timer0Max, .minTimer0Hits = minTimer0Hits,
            .messageWord7 = messageWord7, .messageWord6 = messageWord6, .noPmBit = noPmBit, .ivBounds = ivBounds,
            .hiddenPowerType = hiddenPowerType, .hiddenPowerMin = hiddenPowerMin, .ivOrderShifted = ivOrderShifted,
            .natureOffset = natureOffset, .natureWanted = natureWanted, .lcgPidKind = lcgPidKind, .lcgIdA = lcgIdA,
            .lcgIdB = lcgIdB, .percentBand = percentBand, .thresholdClass = thresholdClass, .groupMask = groupMask,
            .wantedDraws = wantedDraws, .runLength = runLength, .patternVariant = patternVariant,
            .parentIvs = parentIvs, .natureRule = natureRule, .abilitySlot = abilitySlot,
            .genderClass = genderClass, .inheritanceVariant = inheritanceVariant, .idA = idA, .idB = idB,
            .pidRule = pidRule, .pidNature = pidNature, .topBitRule = topBitRule,
        });
        const tarn::CallerCells cells(progressOut, resultCountOut, continueFlag, yearOut, monthOut, dayOut);
        tarn::ResultFile file;
        // Written before the search starts, so the header precedes every hit and is there even
        // when nothing is found.
        file.writeLine(tarn::headerText(request));
        tarn::runModeSearch(request, cells, file);
    } catch (...) {
        // Out of memory (or any other failure): the file is closed by its
        // destructor and the cells keep the last report.
    }
}

extern "C" TARN_API int32_t TARN_CALL Add(int32_t a, int32_t b) {
    // Unsigned addition wraps where signed overflow would be undefined: 2147483647 + 1 gives
    // 0x80000000, which converts back to -2147483648. The sum is formed outside the try block, so
    // it is still returned when writing the file throws.
    const auto sum = static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    try {
        tarn::ResultFile file;
        // The longest text, "-2147483648", takes 11 characters and the terminating null, so 16
        // bytes hold every sum.
        char text[16];
        std::snprintf(text, sizeof text, "%d", sum);
        file.writeLine(text);
    } catch (...) {
    }
    return sum;
}
