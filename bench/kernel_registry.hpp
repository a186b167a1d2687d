// Registers one benchmark per SHA-1 kernel that this CPU can run.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "seed/sha1_dispatch.hpp"

namespace tarn::bench {

// Forces a kernel for the lifetime of one benchmark run.
struct ForcedKernel {
    explicit ForcedKernel(const char* name) { forceSha1Kernel(name); }
    ~ForcedKernel() { forceSha1Kernel(""); }
};

template <typename Body>
void registerPerKernel(const std::string& family, Body body) {
    for (const Sha1Kernel& kernel : availableSha1Kernels()) {
        const char* name = kernel.name;
        benchmark::RegisterBenchmark((family + "/" + name).c_str(), [name, body](benchmark::State& state) {
            const ForcedKernel forced(name);
            body(state);
        });
    }
}

}  // namespace tarn::bench
