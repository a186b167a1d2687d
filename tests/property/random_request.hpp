// Random requests for the property tests: a random mode, now and then key
// search, one to three days, one to eight seconds and one to five Timer0
// values a day, and random positions, frames and rules, so that key
// combinations give many lines.
#pragma once

#include <array>
#include <random>

#include "common/timecalc_args.hpp"
#include "faults/process_support.hpp"
#include "search/calendar.hpp"

namespace tarn::faults {

// A request of a random mode whose key combinations give many lines.
inline tarn_tools::TimecalcArgs randomRequest(std::mt19937& g) {
    auto pick = [&g](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    tarn_tools::TimecalcArgs a = manyHitsRequest();
    const int onValue = pick(0, 1) ? 1 : 0x101;
    switch (pick(0, 11)) {
        case 0: a.ivPidMode = onValue; break;
        case 1: a.windowMode = onValue; break;
        case 2: a.patternMode = onValue; break;
        case 3: a.shuffleMode = onValue; break;
        case 4: a.lcgIvMode = onValue; break;
        case 5: a.inheritanceMode = onValue; break;
        case 6: a.inheritanceMode = onValue, a.ivPidMode = onValue; break;
        default: break;  // IvSearch, half of the requests: many lines
    }
    if (pick(0, 1)) {
        a.keySearch = 1;
        for (int i = 0, allowed = pick(1, 3); i < allowed; ++i) a.keyRules[pick(0, 9)] = static_cast<uint8_t>(pick(1, 255));
        a.keyRules[10] = static_cast<uint8_t>(pick(0, 1));
    }
    static constexpr std::array<std::array<int32_t, 3>, 4> kStarts{{{13, 2, 27}, {12, 12, 30}, {13, 4, 29}, {20, 6, 15}}};
    const auto& start = kStarts[pick(0, 3)];
    WalkDate end{start[0], start[1], start[2]};
    for (int d = pick(0, 2); d > 0; --d) nextDay(end);
    a.dateRange = {start[0], start[1], start[2], end.year, end.month, end.day};
    const int hour = pick(10, 12), minute = pick(0, 58), second = pick(0, 58);
    a.timeRange = {hour, minute, second, hour + pick(0, 1), minute + pick(0, 1), second + pick(0, 1)};
    a.timer0Min = pick(0, 1) ? pick(0xC00, 0xD00) : 65535 - pick(0, 4);
    a.timer0Max = a.timer0Min + pick(0, 4);  // a store of 2 to 6 lines
    a.minTimer0Hits = pick(-1, a.timer0Max - a.timer0Min + 2);
    a.ivFrameMin = pick(0, 3) ? pick(-2, 8) : pick(600, 620);
    a.ivFrameMax = a.ivFrameMin + pick(0, 30);
    a.ivOrderShifted = pick(0, 1);
    if (pick(0, 3) == 0) {  // narrower bounds and a hidden-power wish now and then
        for (int i = 0; i < 6; ++i) a.ivBounds[static_cast<std::size_t>(i)] = pick(10, 31), a.ivBounds[static_cast<std::size_t>(6 + i)] = pick(0, 10);
        a.hiddenPowerType = pick(-1, 15);
        a.hiddenPowerMin = pick(30, 50);
    }
    a.advanceMin = pick(-2, 40);
    a.advanceMax = pick(0, 5) ? a.advanceMin + pick(0, 60) : pick(2790, 3500);
    a.natureOffset = pick(0, 12), a.natureWanted = pick(0, 25), a.lcgPidKind = pick(0, 2);
    a.lcgIdA = pick(0, 65535), a.lcgIdB = pick(0, 65535), a.idA = pick(0, 65535), a.idB = pick(0, 65535);
    a.percentBand = pick(0, 11), a.thresholdClass = pick(0, 5), a.groupMask = pick(0, 15);
    for (auto& w : a.wantedDraws) w = pick(0, 3) ? 0 : pick(1, 52);
    a.runLength = pick(0, 2), a.patternVariant = pick(0, 1);
    for (auto& v : a.parentIvs) v = pick(0, 31);
    a.natureRule = pick(-1, 25), a.abilitySlot = pick(0, 3), a.genderClass = pick(0, 5);
    a.inheritanceVariant = pick(0, 1), a.pidRule = pick(1, 3), a.pidNature = pick(0, 25), a.topBitRule = pick(0, 1);
    return a;
}

}  // namespace tarn::faults
