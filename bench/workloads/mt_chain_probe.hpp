// The least MT19937 work a filter of the first outputs needs: the seeding
// chain of each seed to word lastOutput + 397, the twist of outputs 0 to
// lastOutput from initial words k, k + 1 and k + 397, and their tempered top
// five bits, nothing else (no 624-word state, no per-seed transposition).
// Lanes of a register are seeds; the values are stored lane-major:
// fiveBits[(group * (lastOutput + 1) + k) * lanes + lane] for output k of
// seed group * lanes + lane. For the limit probe of tarn-workloads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "seed/cpu_dispatch.hpp"

namespace tarn_tools {

// Outputs 0 to lastOutput (below 227) of `count` seeds (a multiple of the
// kernel's lanes); fiveBits holds count * (lastOutput + 1) bytes.
using MtChainProbe = void (*)(const uint64_t* seeds, std::size_t count, int lastOutput, uint8_t* fiveBits);

struct MtChainKernel {
    const char* name;
    std::size_t lanes;  // seeds a register (1 for the scalar form)
    MtChainProbe run;
};

// The widest form the dispatch runs: scalar, eight lanes in eight AVX2
// registers, or sixteen lanes in eight AVX-512 registers.
MtChainKernel mtChainKernelFor(tarn::CpuDispatch dispatch);

// The largest lane count of any form: batches that are a multiple of it
// suit every form.
inline constexpr std::size_t kMtChainMaxGroup = 16 * 8;

}  // namespace tarn_tools
