// The search workloads whose speed the project tracks, as timecalc argument
// sets: the same definitions for the in-process benchmarks and for the
// program that times a built library (Linux shared object or Windows DLL).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/timecalc_args.hpp"

namespace tarn_tools {

struct Workload {
    std::string name;
    TimecalcArgs args;
    int64_t seeds;  // seeds one call examines
};

// One second of 2 January 2013, 15:04:05, over `timer0Count` Timer0 values
// with the console words of the typical search; every bound strict enough
// that few lines are written, so the filters dominate.
inline TimecalcArgs workloadBase(int timer0Count, int seconds) {
    TimecalcArgs a = TimecalcArgs::typicalSearch();
    a.timeRange = {15, 4, 0, 15, 4, seconds - 1};
    a.timer0Min = 0xC00;
    a.timer0Max = 0xC00 + timer0Count - 1;
    a.ivFrameMin = 0;
    a.ivFrameMax = 5;
    a.advanceMin = 0;
    a.advanceMax = 100;
    a.ivBounds = {31, 31, 31, 31, 31, 31, 30, 30, 0, 0, 0, 0};
    return a;
}

inline std::vector<Workload> trackedWorkloads() {
    constexpr int kTimer0 = 256, kSeconds = 8;
    const int64_t seeds = int64_t{kTimer0} * kSeconds;
    std::vector<Workload> w;
    const auto add = [&](const char* name, TimecalcArgs a, int64_t n) { w.push_back({name, a, n}); };

    add("IvSearch", workloadBase(kTimer0, kSeconds), seeds);  // IV frames 0-5

    TimecalcArgs window = workloadBase(kTimer0, kSeconds);  // positions 0-100
    window.windowMode = 1;
    window.percentBand = 3;
    window.groupMask = 1;
    window.thresholdClass = 1;
    add("WindowSearch", window, seeds);
    TimecalcArgs windowLong = window;  // positions 0-2800
    windowLong.advanceMax = 2800;
    windowLong.timeRange = {15, 4, 0, 15, 4, 0};
    add("WindowSearchLong", windowLong, kTimer0);

    TimecalcArgs lcgIv = workloadBase(kTimer0, kSeconds);
    lcgIv.lcgIvMode = 1;
    lcgIv.natureOffset = 7;
    lcgIv.natureWanted = 4;
    add("LcgIvNatureSearch", lcgIv, seeds);

    TimecalcArgs inheritance = workloadBase(kTimer0, 1);
    inheritance.inheritanceMode = 1;
    inheritance.natureRule = -1;
    inheritance.parentIvs = {31, 31, 31, 31, 31, 31, 0, 0, 0, 0, 0, 0};
    inheritance.ivBounds = {31, 31, 31, 31, 31, 31, 30, 30, 30, 30, 30, 30};
    add("InheritanceSearch", inheritance, kTimer0);

    TimecalcArgs ivPid = workloadBase(kTimer0, kSeconds);
    ivPid.ivPidMode = 1;
    ivPid.pidRule = 2;
    ivPid.ivBounds = {31, 31, 31, 31, 31, 31, 20, 20, 0, 0, 0, 0};
    add("IvPidSearch", ivPid, seeds);

    TimecalcArgs shuffle = workloadBase(kTimer0, 1);
    shuffle.shuffleMode = 1;
    shuffle.wantedDraws = {1, 2, 3, 0, 0, 0};
    add("ShuffleMatchSearch", shuffle, kTimer0);

    TimecalcArgs pattern = workloadBase(kTimer0, kSeconds);
    pattern.patternMode = 1;
    add("PatternSearch", pattern, seeds);
    return w;
}

}  // namespace tarn_tools
