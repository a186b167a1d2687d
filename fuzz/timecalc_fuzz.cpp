// libFuzzer target: any 55 arguments of timecalc, within the caller's
// guarantees or far outside them, with only the size of the search space
// bounded so that each run is short. Positions, frames, offsets, rule
// numbers, flags, identifiers and the ends of every range stay free.
//
// Each input runs timecalc in one scratch directory of the process, then the
// result file is checked: whole CR LF lines, and resultCountOut never above
// the record lines in it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/fuzz_input.hpp"
#include "search/calendar.hpp"
#include "search/key_walk.hpp"
#include "tarn/tarn.h"

namespace {

using tarn_tools::TimecalcArgs;

// Seeds (days x seconds x key combinations x Timer0 values) of one run; a
// day without any second counts as one.
constexpr int64_t kSeedBudget = 16;

int64_t span(int64_t first, int64_t last) { return last >= first ? last - first + 1 : 0; }

// Days the walk visits, counted up to `limit` + 1.
int64_t dayCount(const TimecalcArgs& a, int64_t limit) {
    tarn::WalkDate date{a.dateRange[0], a.dateRange[1], a.dateRange[2]};
    const tarn::WalkDate end{a.dateRange[3], a.dateRange[4], a.dateRange[5]};
    int64_t days = 1;
    while (days <= limit && tarn::nextDay(date) && !tarn::isAfter(date, end)) ++days;
    return days;
}

int64_t keyCount(const TimecalcArgs& a, bool nullRules) {
    if ((a.keySearch & 0xFF) != 1) return 1;
    tarn::KeyRules rules{};
    if (!nullRules) std::memcpy(rules.data(), a.keyRules.data(), rules.size());
    int64_t n = 0;
    for (uint32_t key = 0; key <= tarn::kNoKeyHeld; ++key) n += tarn::keyAllowed(rules, true, key) ? 1 : 0;
    return n;
}

int64_t secondCount(const TimecalcArgs& a) {
    const auto& t = a.timeRange;
    return span(t[0], t[3]) * span(t[1], t[4]) * span(t[2], t[5]);
}

// Shrinks the ranges, from their upper ends, until the search space fits
// the budget. Range starts and everything else stay as the input gave them.
void boundSearchSpace(TimecalcArgs& a, bool nullKeyRules, bool nullRanges) {
    if (nullRanges) a.dateRange = {}, a.timeRange = {};
    auto& t = a.timeRange;
    for (int i = 0; i < 3; ++i)  // each time range at most 4 values
        if (span(t[i], t[i + 3]) > 4) t[i + 3] = static_cast<int32_t>(t[i] + int64_t{3});
    if (span(a.timer0Min, a.timer0Max) > kSeedBudget) a.timer0Max = static_cast<int32_t>(a.timer0Min + kSeedBudget - 1);
    // Key rules: forbid keys from the top until few combinations are left.
    for (int k = 9; k >= 0 && !nullKeyRules && keyCount(a, false) > 4; --k) a.keyRules[static_cast<std::size_t>(k)] = 0;
    auto perDay = [&] {
        return std::max<int64_t>(1, secondCount(a) * keyCount(a, nullKeyRules) * std::max<int64_t>(1, span(a.timer0Min, a.timer0Max)));
    };
    while (perDay() > kSeedBudget) {
        if (span(a.timer0Min, a.timer0Max) > 1) --a.timer0Max;
        else if (span(t[2], t[5]) > 1) --t[5];
        else if (span(t[1], t[4]) > 1) --t[4];
        else if (span(t[0], t[3]) > 1) --t[3];
        else break;  // keyCount alone is within 4
    }
    const int64_t days = dayCount(a, kSeedBudget);
    if (days * perDay() > kSeedBudget) {
        // Fewer days: end on the start day.
        a.dateRange[3] = a.dateRange[0], a.dateRange[4] = a.dateRange[1], a.dateRange[5] = a.dateRange[2];
    }
}

std::filesystem::path scratch;

void removeScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "tarn fuzz: %s\n", what);
    std::abort();
}

template <typename T, std::size_t N>
std::unique_ptr<T[]> exactCopy(const std::array<T, N>& a) {
    // A heap block of exactly N elements, so that a read past it is caught.
    auto p = std::make_unique<T[]>(N);
    std::memcpy(p.get(), a.data(), sizeof(T) * N);
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/tarn-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) finding("no scratch directory");
    scratch = pattern;
    std::atexit(removeScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    tarn_fuzz::Reader in(data, size);
    TimecalcArgs a;
    tarn_fuzz::visitArguments(in, a);
    const uint8_t options = in.byte();
    boundSearchSpace(a, options & tarn_fuzz::kNullKeyRules, options & tarn_fuzz::kNullRangeArrays);

    auto dateRange = exactCopy(a.dateRange);
    auto timeRange = exactCopy(a.timeRange);
    auto keyRules = exactCopy(a.keyRules);
    auto prefixWords = exactCopy(a.prefixWords);
    auto ivBounds = exactCopy(a.ivBounds);
    auto wantedDraws = exactCopy(a.wantedDraws);
    auto parentIvs = exactCopy(a.parentIvs);
    auto pick = [options](auto& p, uint8_t nullOption) { return (options & nullOption) ? nullptr : p.get(); };
    auto cells = std::make_unique<TimecalcArgs::Cells>();
    cells->resultCountOut = -1;
    cells->continueFlag = (options & tarn_fuzz::kStoppedBeforeTheCall) ? 0 : 1;
    const bool valueCells = !(options & tarn_fuzz::kNullValueCells);
    auto cell = [valueCells](int32_t& c) { return valueCells ? &c : nullptr; };

    timecalc(a.windowMode, a.lcgIvMode, a.patternMode, a.shuffleMode, a.inheritanceMode, a.ivPidMode, a.keySearch,
             pick(dateRange, tarn_fuzz::kNullRangeArrays), a.advanceMin, a.advanceMax, a.ivFrameMin, a.ivFrameMax,
             pick(timeRange, tarn_fuzz::kNullRangeArrays), pick(keyRules, tarn_fuzz::kNullKeyRules), a.prefixKind,
             a.prefixBase, pick(prefixWords, tarn_fuzz::kNullWordArrays), a.word5High, a.timer0Min, a.timer0Max,
             a.minTimer0Hits, a.messageWord7, a.messageWord6, a.noPmBit, pick(ivBounds, tarn_fuzz::kNullIvBounds),
             a.hiddenPowerType, a.hiddenPowerMin, a.ivOrderShifted, a.natureOffset, a.natureWanted, a.lcgPidKind,
             a.lcgIdA, a.lcgIdB, a.percentBand, a.thresholdClass, a.groupMask,
             pick(wantedDraws, tarn_fuzz::kNullWordArrays), a.runLength, a.patternVariant,
             pick(parentIvs, tarn_fuzz::kNullWordArrays), a.natureRule, a.abilitySlot, a.genderClass,
             a.inheritanceVariant, a.idA, a.idB, a.pidRule, a.pidNature, a.topBitRule, cell(cells->progressOut),
             cell(cells->resultCountOut), (options & tarn_fuzz::kNullContinueFlag) ? nullptr : &cells->continueFlag,
             cell(cells->yearOut), cell(cells->monthOut), cell(cells->dayOut));

    std::FILE* f = std::fopen("result.txt", "rb");
    if (f == nullptr) finding("result.txt was not created");
    std::string text;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) finding("the file does not end with a whole line");
    int64_t lines = 0;
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    if (valueCells && cells->progressOut != 1) finding("the first day was not reported");
    if (valueCells && cells->resultCountOut > lines - 1) finding("resultCountOut exceeds the record lines in the file");
    if ((options & tarn_fuzz::kStoppedBeforeTheCall) && !(options & tarn_fuzz::kNullContinueFlag) && lines != 1)
        finding("a search stopped before it began wrote lines");
    return 0;
}
