/* Tarn: search of console start-up conditions by their random streams.
 *
 * A front end loads the library and calls `timecalc` with the 55 arguments
 * below, usually from a worker thread. The search runs synchronously and
 * writes every hit as a Shift-JIS line (CR LF) to "result.txt" in the
 * working directory. While it runs, another thread may watch the progress
 * cells and clear `*continueFlag` to stop it. Each cell is accessed by the
 * library with one atomic, aligned 32-bit load or store; the four value
 * cells are stored before `*progressOut`, which is stored with release
 * ordering, so a watcher that reads `*progressOut` with acquire ordering sees
 * the values of that report.
 *
 * Flags are 32-bit slots of which only the lowest byte counts: a flag is on
 * when that byte equals 1. `Add` is a trivial entry that writes a + b to
 * "result.txt" and returns it. Neither call may overlap another call in the
 * same working directory: both write the same file.
 */
#ifndef TARN_TARN_H
#define TARN_TARN_H

#include <stdint.h>

/* 32-bit Windows callers use stdcall (exports _timecalc@220 and _Add@8). */
#if defined(_WIN32) && !defined(_WIN64)
#define TARN_CALL __stdcall
#else
#define TARN_CALL
#endif

#if defined(TARN_BUILDING_LIBRARY)
#if defined(_WIN32)
/* The module-definition file names the exports; dllexport would add the
 * compiler's own spelling of the names beside the decorated ones. */
#define TARN_API
#else
#define TARN_API __attribute__((visibility("default")))
#endif
#else
#define TARN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

TARN_API void TARN_CALL timecalc(
    int32_t windowMode, int32_t lcgIvMode, int32_t patternMode,
    int32_t shuffleMode, int32_t inheritanceMode, int32_t ivPidMode,
    int32_t keySearch,
    const int32_t* dateRange, /* [6] start y, m, d, end y, m, d */
    int32_t advanceMin, int32_t advanceMax,
    int32_t ivFrameMin, int32_t ivFrameMax,
    const int32_t* timeRange, /* [6] h, m, s minima then maxima */
    const uint8_t* keyRules,  /* [11], read only when keySearch is on */
    int32_t prefixKind, int32_t prefixBase,
    const int32_t* prefixWords, /* [5] */
    int32_t word5High, int32_t timer0Min, int32_t timer0Max,
    int32_t minTimer0Hits, int32_t messageWord7, int32_t messageWord6,
    int32_t noPmBit,
    const int32_t* ivBounds, /* [12] maxima H..S, then minima H..S */
    int32_t hiddenPowerType, int32_t hiddenPowerMin,
    int32_t ivOrderShifted, int32_t natureOffset, int32_t natureWanted,
    int32_t lcgPidKind, int32_t lcgIdA, int32_t lcgIdB,
    int32_t percentBand, int32_t thresholdClass, int32_t groupMask,
    const int32_t* wantedDraws, /* [6] */
    int32_t runLength, int32_t patternVariant,
    const int32_t* parentIvs, /* [12] first parent H..S, second parent */
    int32_t natureRule, int32_t abilitySlot, int32_t genderClass,
    int32_t inheritanceVariant, int32_t idA, int32_t idB,
    int32_t pidRule, int32_t pidNature, int32_t topBitRule,
    int32_t* progressOut, int32_t* resultCountOut, int32_t* continueFlag,
    int32_t* yearOut, int32_t* monthOut, int32_t* dayOut);

TARN_API int32_t TARN_CALL Add(int32_t a, int32_t b);

/* Function-pointer types for front ends that load the library at run time. */
typedef void(TARN_CALL* tarn_timecalc_fn)(
    int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
    const int32_t*, int32_t, int32_t, int32_t, int32_t, const int32_t*,
    const uint8_t*, int32_t, int32_t, const int32_t*, int32_t, int32_t,
    int32_t, int32_t, int32_t, int32_t, int32_t, const int32_t*, int32_t,
    int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
    int32_t, int32_t, const int32_t*, int32_t, int32_t, const int32_t*,
    int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
    int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*);
typedef int32_t(TARN_CALL* tarn_add_fn)(int32_t, int32_t);

#ifdef __cplusplus
}
#endif

#endif /* TARN_TARN_H */
