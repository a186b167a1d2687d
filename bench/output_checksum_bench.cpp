// What the running checksum costs the write path: a unit's lines (64 bytes
// each) handed to OutputFile in one block, as the pipeline hands them, into
// /dev/null, and marked as the pipeline marks each unit it commits; beside
// it the checksum of the same blocks alone.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/output_file.hpp"
#include "engine/running_checksum.hpp"

namespace {

const std::string kLine = "13,1,30,15,0,0,3193,0123456789abcdef,31,31,31,31,31,31,\x90\x85,70\r\n";

// state.range(0): lines a unit.
std::string unitOf(int64_t lines) {
    std::string unit;
    for (int64_t i = 0; i < lines; ++i) unit += kLine;
    return unit;
}

void BM_OutputFileUnitsAndMarks(benchmark::State& state) {
    tarn_engine::OutputFile out("/dev/null", tarn_engine::OutputFile::Mode::Replace);
    const auto linesPerUnit = state.range(0);
    const std::string unit = unitOf(linesPerUnit);
    for (auto _ : state) {
        out.write(unit);
        benchmark::DoNotOptimize(out.mark());
    }
    state.SetBytesProcessed(state.iterations() * linesPerUnit * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_OutputFileUnitsAndMarks)->Arg(1)->Arg(16)->Arg(1024);

void BM_ChecksumAloneUnitsAndValues(benchmark::State& state) {
    tarn_engine::RunningChecksum sum;
    const auto linesPerUnit = state.range(0);
    const std::string unit = unitOf(linesPerUnit);
    for (auto _ : state) {
        sum.add(unit);
        benchmark::DoNotOptimize(sum.value());
    }
    state.SetBytesProcessed(state.iterations() * linesPerUnit * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_ChecksumAloneUnitsAndValues)->Arg(1)->Arg(16)->Arg(1024);

}  // namespace
