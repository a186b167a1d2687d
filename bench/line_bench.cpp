// One IvSearch record line, as printf formatted it before and as the line
// appends write it now: the cost of every line a search writes.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "modes/record_columns.hpp"
#include "seed/names.hpp"

namespace tarn::bench {
namespace {

// Both benchmarks format this point and the values below, so they write the same columns and their
// times can be compared.
const SeedPoint kPoint{13, 1, 2, 3, 15, 4, 5, 1023};
constexpr int32_t kIvs[6] = {31, 30, 12, 5, 31, 0};

void BM_IvLinePrintf(benchmark::State& state) {
    char text[kLineBound];
    uint64_t seed = 0x6B65C03BDC0AD004ULL;
    for (auto _ : state) {
        // The seed is printed as two 32-bit halves, each padded to eight digits, so leading zeros
        // of the lower half are kept: the first pass ends in 6B65C03BDC0AD004.
        const int n = std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d,%x,%d,%d,%d,%d,%d,%d,%d,%s,%d,%08X%08X",
                                    kPoint.year, kPoint.month, kPoint.day, kPoint.hour, kPoint.minute, kPoint.second,
                                    0xC79u, 3, kIvs[0], kIvs[1], kIvs[2], kIvs[3], kIvs[4], kIvs[5],
                                    typeNameText(7), 70, static_cast<uint32_t>(seed >> 32),
                                    static_cast<uint32_t>(seed));
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(text);
        // A new seed each pass keeps the line from being a constant that could be computed once
        // before the loop.
        ++seed;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IvLinePrintf);

void BM_IvLineAppends(benchmark::State& state) {
    // One builder serves every pass, so each pass must begin with startPointColumns.
    LineBuilder line;
    uint64_t seed = 0x6B65C03BDC0AD004ULL;
    for (auto _ : state) {
        // Covers the first seven columns of the printf format, then the 3.
        startPointColumns(line, kPoint, 0xC79).appendChar(',').appendDecimal(3);
        for (const int32_t iv : kIvs) line.appendChar(',').appendDecimal(iv);
        line.appendChar(',').appendText(typeNameText(7)).appendChar(',').appendDecimal(70).appendChar(',');
        appendSeedColumn(line, seed);
        benchmark::DoNotOptimize(line.text().data());
        ++seed;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IvLineAppends);

}  // namespace
}  // namespace tarn::bench
