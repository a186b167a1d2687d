/*
 * Fills the arguments of timecalc by name and then passes them on by position. `set` looks the
 * name up in a table of setters, and each setter calls the `assign` overload that fits its field's
 * type, which checks the number of values before storing them. `call` hands the scalars over by
 * value and the arrays and cells by address, so what the function writes through those pointers
 * lands in this object.
 */
#include "common/timecalc_args.hpp"

#include <functional>
#include <map>

namespace tarn_tools {
namespace {

// The count must match exactly, 6 values for dateRange or 11 for keyRules; on a mismatch the
// target keeps its old contents.
template <typename T, std::size_t N>
bool assign(std::array<T, N>& target, const std::vector<int64_t>& values) {
    if (values.size() != N) return false;
    for (std::size_t i = 0; i < N; ++i) target[i] = static_cast<T>(values[i]);
    return true;
}

// The cast wraps modulo 2^32, so a 32-bit word given as the unsigned 4294967295 is stored as -1
// with the same bits.
bool assign(int32_t& target, const std::vector<int64_t>& values) {
    if (values.size() != 1) return false;
    target = static_cast<int32_t>(values[0]);
    return true;
}

}  // namespace

bool TimecalcArgs::set(const std::string& name, const std::vector<int64_t>& v) {
    using Setter = std::function<bool(TimecalcArgs&, const std::vector<int64_t>&)>;
// The key is the spelling of the member itself, so renaming a member also renames the parameter
// callers must use.
#define TARN_FIELD(field) {#field, [](TimecalcArgs& a, const std::vector<int64_t>& x) { return assign(a.field, x); }}
// Cells are keyed without a prefix: "continueFlag", not "cells.continueFlag".
#define TARN_CELL(field) \
    {#field, [](TimecalcArgs& a, const std::vector<int64_t>& x) { return assign(a.cells.field, x); }}
    // Built once, on the first call, and shared by every object, which is why the setters take the
    // object as a parameter instead of capturing `this`. A field missing from this list is
    // reported as an unknown name.
    static const std::map<std::string, Setter> setters = {
        TARN_FIELD(windowMode), TARN_FIELD(lcgIvMode), TARN_FIELD(patternMode), TARN_FIELD(shuffleMode),
        TARN_FIELD(inheritanceMode), TARN_FIELD(ivPidMode), TARN_FIELD(keySearch), TARN_FIELD(dateRange),
        TARN_FIELD(advanceMin), TARN_FIELD(advanceMax), TARN_FIELD(ivFrameMin), TARN_FIELD(ivFrameMax),
        TARN_FIELD(timeRange), TARN_FIELD(keyRules), TARN_FIELD(prefixKind), TARN_FIELD(prefixBase),
        TARN_FIELD(prefixWords), TARN_FIELD(word5High), TARN_FIELD(timer0Min), TARN_FIELD(timer0Max),
        TARN_FIELD(minTimer0Hits), TARN_FIELD(messageWord7), TARN_FIELD(messageWord6), TARN_FIELD(noPmBit),
        TARN_FIELD(ivBounds), TARN_FIELD(hiddenPowerType), TARN_FIELD(hiddenPowerMin), TARN_FIELD(ivOrderShifted),
        TARN_FIELD(natureOffset), TARN_FIELD(natureWanted), TARN_FIELD(lcgPidKind), TARN_FIELD(lcgIdA),
        TARN_FIELD(lcgIdB), TARN_FIELD(percentBand), TARN_FIELD(thresholdClass), TARN_FIELD(groupMask),
        TARN_FIELD(wantedDraws), TARN_FIELD(runLength), TARN_FIELD(patternVariant), TARN_FIELD(parentIvs),
        TARN_FIELD(natureRule), TARN_FIELD(abilitySlot), TARN_FIELD(genderClass), TARN_FIELD(inheritanceVariant),
        TARN_FIELD(idA), TARN_FIELD(idB), TARN_FIELD(pidRule), TARN_FIELD(pidNature), TARN_FIELD(topBitRule),
        TARN_CELL(progressOut), TARN_CELL(resultCountOut), TARN_CELL(continueFlag), TARN_CELL(yearOut),
        TARN_CELL(monthOut), TARN_CELL(dayOut),
    };
#undef TARN_FIELD
#undef TARN_CELL
    const auto it = setters.find(name);
    return it != setters.end() && it->second(*this, v);
}

// The order here is that of the function pointer's parameters, not something the names enforce:
// swapping two int32_t neighbours would still compile.
void TimecalcArgs::call(tarn_timecalc_fn timecalc) {
    timecalc(windowMode, lcgIvMode, patternMode, shuffleMode, inheritanceMode, ivPidMode, keySearch,
             dateRange.data(), advanceMin, advanceMax, ivFrameMin, ivFrameMax, timeRange.data(), keyRules.data(),
             prefixKind, prefixBase, prefixWords.data(), word5High, timer0Min, timer0Max, minTimer0Hits,
             messageWord7, messageWord6, noPmBit, ivBounds.data(), hiddenPowerType, hiddenPowerMin, ivOrderShifted,
             natureOffset, natureWanted, lcgPidKind, lcgIdA, lcgIdB, percentBand, thresholdClass, groupMask,
             wantedDraws.data(), runLength, patternVariant, parentIvs.data(), natureRule, abilitySlot, genderClass,
             inheritanceVariant, idA, idB, pidRule, pidNature, topBitRule, &cells.progressOut, &cells.resultCountOut,
             &cells.continueFlag, &cells.yearOut, &cells.monthOut, &cells.dayOut);
}

}  // namespace tarn_tools
