// The MT19937 stream of one seed: initialised from the upper half of the
// initial seed and run through one generation step, giving outputs 0 to 623.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "seed/checked_access.hpp"
#include "seed/cpu_dispatch.hpp"

namespace tarn {

inline constexpr int kMtOutputs = 624;

// Top five bits of the tempered output of a twisted word. Only the first two
// tempering steps reach those bits.
constexpr uint32_t mtFiveBits(uint32_t x) {
    const uint32_t y1 = x ^ (x >> 11);
    const uint32_t y2 = y1 ^ ((y1 << 7) & 0x9D2C5680u);
    return (y2 >> 27) ^ ((y2 >> 12) & 0x1D);
}

constexpr uint32_t mtTemper(uint32_t x) {
    x ^= x >> 11;
    x ^= (x << 7) & 0x9D2C5680u;
    x ^= (x << 15) & 0xEFC60000u;
    x ^= x >> 18;
    return x;
}

class MtState;

// Prepares out[i] as out[i].prepare(upper half of initialSeeds[i], lastOutput)
// does, for i below count; several seeds at once where the CPU allows.
void prepareMtStates(const uint64_t* initialSeeds, std::size_t count, int lastOutput, MtState* out);

// The batch preparations behind prepareMtStates, chosen by the dispatcher:
// one seed after another, or eight seeds a register with AVX2.
using MtBatchPrepare = void (*)(const uint64_t* initialSeeds, std::size_t count, int lastOutput, MtState* out);
MtBatchPrepare mtBatchPrepareFor(CpuDispatch dispatch);

class MtState {
public:
    // Prepares outputs 0 to lastOutput (clamped to 0..623). Only the words a
    // reader of those outputs needs are computed: output k depends on the
    // initial words k, k + 1 and k + 397 and, from k = 227 on, on earlier
    // twisted words.
    void prepare(uint32_t seed, int lastOutput);

    // Outputs 0..lastOutput of the last prepare(); the caller stays within.
    uint32_t output(int k) const {
        TARN_CHECK(k >= 0 && k <= lastOutput_);
        return mtTemper(words_[k]);
    }
    uint32_t fiveBits(int k) const {
        TARN_CHECK(k >= 0 && k <= lastOutput_);
        return mtFiveBits(words_[k]);
    }
    int lastOutput() const { return lastOutput_; }

private:
    friend void prepareMtStatesAvx2(const uint64_t* initialSeeds, std::size_t count, int lastOutput, MtState* out);

    std::array<uint32_t, kMtOutputs> words_{};
    int lastOutput_ = -1;
};

}  // namespace tarn
