/*
 * Turns fuzz bytes into a timecalc call of limited cost and makes that call. decodeCall reads the
 * arguments and the options byte, then narrows the ranges by weighing days, seconds, key
 * combinations and Timer0 values against kSeedBudget. callTimecalc lends the library exact-size
 * copies of the arrays, or null where the options ask for it. The same options steer both steps,
 * so the cost is estimated for what is really passed.
 */
#include "fuzz/timecalc_call.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_input.hpp"
#include "search/calendar.hpp"
#include "search/key_walk.hpp"
#include "tarn/tarn.h"

namespace tarn_fuzz {
namespace {

using tarn_tools::TimecalcArgs;

// Takes 64-bit ends so that even INT_MIN to INT_MAX is counted without overflow. Both ends count:
// 5 to 5 is 1, and the reversed 5 to 4 is 0.
int64_t span(int64_t first, int64_t last) { return last >= first ? last - first + 1 : 0; }

// Days the walk visits, counted up to `limit` + 1.
int64_t dayCount(const TimecalcArgs& a, int64_t limit) {
    tarn::WalkDate date{a.dateRange[0], a.dateRange[1], a.dateRange[2]};
    const tarn::WalkDate end{a.dateRange[3], a.dateRange[4], a.dateRange[5]};
    // The start day counts before any test, so a reversed date range still gives 1.
    int64_t days = 1;
    while (days <= limit && tarn::nextDay(date) && !tarn::isAfter(date, end)) ++days;
    return days;
}

int64_t keyCount(const TimecalcArgs& a, bool nullRules) {
    // Only the low byte decides: 0x101 searches keys just as 1 does, and other values count as one
    // combination.
    if ((a.keySearch & 0xFF) != 1) return 1;
    tarn::KeyRules rules{};
    if (!nullRules) std::memcpy(rules.data(), a.keyRules.data(), rules.size());
    int64_t n = 0;
    for (uint32_t key = 0; key <= tarn::kNoKeyHeld; ++key) n += tarn::keyAllowed(rules, true, key) ? 1 : 0;
    return n;
}

// Hours, minutes and seconds are independent ranges, not one stretch of time: hours 1-2, minutes
// 0-3 and seconds 0-3 give 2 * 4 * 4 = 32. One reversed range makes the product 0.
int64_t secondCount(const TimecalcArgs& a) {
    const auto& t = a.timeRange;
    return span(t[0], t[3]) * span(t[1], t[4]) * span(t[2], t[5]);
}

void boundSearchSpace(TimecalcArgs& a, bool nullKeyRules, bool nullRanges) {
    // Null ranges are weighed as all zeros, and null key rules likewise in keyCount.
    if (nullRanges) a.dateRange = {}, a.timeRange = {};
    auto& t = a.timeRange;
    for (int i = 0; i < 3; ++i)  // each time range at most 4 values
        if (span(t[i], t[i + 3]) > 4) t[i + 3] = static_cast<int32_t>(t[i] + int64_t{3});
    if (span(a.timer0Min, a.timer0Max) > kSeedBudget) a.timer0Max = static_cast<int32_t>(a.timer0Min + kSeedBudget - 1);
    // Key rules: forbid keys from the top until few combinations are left.
    for (int k = 9; k >= 0 && !nullKeyRules && keyCount(a, false) > 4; --k) a.keyRules[static_cast<std::size_t>(k)] = 0;
    // Recomputed from the current ranges at each use. An empty range counts as 1, so the number of
    // days is still held to the budget.
    auto perDay = [&] {
        return std::max<int64_t>(1, secondCount(a) * keyCount(a, nullKeyRules) * std::max<int64_t>(1, span(a.timer0Min, a.timer0Max)));
    };
    // Gives up Timer0 values first, then seconds, minutes and hours. A range shrinks only while it
    // has more than one value, so none becomes empty here.
    while (perDay() > kSeedBudget) {
        if (span(a.timer0Min, a.timer0Max) > 1) --a.timer0Max;
        else if (span(t[2], t[5]) > 1) --t[5];
        else if (span(t[1], t[4]) > 1) --t[4];
        else if (span(t[0], t[3]) > 1) --t[3];
        else break;  // keyCount alone is within 4
    }
    // Stopping the count one past the budget is enough: perDay() is at least 1, so the product
    // below then exceeds the budget too.
    const int64_t days = dayCount(a, kSeedBudget);
    if (days * perDay() > kSeedBudget) {
        // Fewer days: end on the start day.
        a.dateRange[3] = a.dateRange[0], a.dateRange[4] = a.dateRange[1], a.dateRange[5] = a.dateRange[2];
    }
}

template <typename T, std::size_t N>
std::unique_ptr<T[]> exactCopy(const std::array<T, N>& a) {
    // A heap block of exactly N elements, so that a read past it is caught.
    auto p = std::make_unique<T[]>(N);
    std::memcpy(p.get(), a.data(), sizeof(T) * N);
    return p;
}

}  // namespace

bool FuzzCall::valueCellsPassed() const { return !(options & kNullValueCells); }
bool FuzzCall::stopFlagPassed() const { return !(options & kNullContinueFlag); }
// With a null stop cell there is nothing to clear, so that option then has no effect.
bool FuzzCall::stoppedBeforeTheCall() const { return (options & kStoppedBeforeTheCall) && stopFlagPassed(); }

FuzzCall decodeCall(const uint8_t* data, std::size_t size) {
    Reader in(data, size);
    FuzzCall call;
    visitArguments(in, call.args);
    // Has to follow the arguments, as the format puts it last. An input that ends early gives 0
    // here, so every pointer is passed.
    call.options = in.byte();
    boundSearchSpace(call.args, call.options & kNullKeyRules, call.options & kNullRangeArrays);
    return call;
}

void callTimecalc(const FuzzCall& call, TimecalcArgs::Cells& cells) {
    const TimecalcArgs& a = call.args;
    const uint8_t options = call.options;
    auto dateRange = exactCopy(a.dateRange);
    auto timeRange = exactCopy(a.timeRange);
    auto keyRules = exactCopy(a.keyRules);
    auto prefixWords = exactCopy(a.prefixWords);
    auto ivBounds = exactCopy(a.ivBounds);
    auto wantedDraws = exactCopy(a.wantedDraws);
    auto parentIvs = exactCopy(a.parentIvs);
    // Only lends the pointer: the copies above stay the owners until timecalc has returned.
    auto pick = [options](auto& p, uint8_t nullOption) { return (options & nullOption) ? nullptr : p.get(); };
    const bool valueCells = call.valueCellsPassed();
    auto cell = [valueCells](int32_t& c) { return valueCells ? &c : nullptr; };

    // The cells are the caller's own, so the stop cell passed here is the one runCall's watcher
    // clears during the search.
    timecalc(a.windowMode, a.lcgIvMode, a.patternMode, a.shuffleMode, a.inheritanceMode, a.ivPidMode, a.keySearch,
             pick(dateRange, kNullRangeArrays), a.advanceMin, a.advanceMax, a.ivFrameMin, a.ivFrameMax,
             pick(timeRange, kNullRangeArrays), pick(keyRules, kNullKeyRules), a.prefixKind, a.prefixBase,
             pick(prefixWords, kNullWordArrays), a.word5High, a.timer0Min, a.timer0Max, a.minTimer0Hits,
             a.messageWord7, a.messageWord6, a.noPmBit, pick(ivBounds, kNullIvBounds), a.hiddenPowerType,
             a.hiddenPowerMin, a.ivOrderShifted, a.natureOffset, a.natureWanted, a.lcgPidKind, a.lcgIdA, a.lcgIdB,
             a.percentBand, a.thresholdClass, a.groupMask, pick(wantedDraws, kNullWordArrays), a.runLength,
             a.patternVariant, pick(parentIvs, kNullWordArrays), a.natureRule, a.abilitySlot, a.genderClass,
             a.inheritanceVariant, a.idA, a.idB, a.pidRule, a.pidNature, a.topBitRule, cell(cells.progressOut),
             cell(cells.resultCountOut), call.stopFlagPassed() ? &cells.continueFlag : nullptr, cell(cells.yearOut),
             cell(cells.monthOut), cell(cells.dayOut));
}

}  // namespace tarn_fuzz
