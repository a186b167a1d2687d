// Registers one benchmark per kernel dispatch that this CPU can run.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "seed/cpu_dispatch.hpp"

namespace tarn::bench {

template <typename Body>
void registerPerKernel(const std::string& family, Body body) {
    for (const CpuDispatch dispatch : availableCpuDispatches()) {
        benchmark::RegisterBenchmark((family + "/" + dispatchName(dispatch)).c_str(), [dispatch, body](benchmark::State& state) {
            const ScopedCpuDispatch scoped(dispatch);
            body(state);
        });
    }
}

}  // namespace tarn::bench
