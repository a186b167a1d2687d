// The MT19937 stream of one seed: initialised from the upper half of the
// initial seed and run through one generation step, giving outputs 0 to 623.
// The modes read only the top five bits of each tempered output, so a state
// keeps those alone: 660 bytes, not 3 KB, for each seed of the walk's batch.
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

class MtState;

// Prepares out[i] as out[i].prepare(upper half of initialSeeds[i], lastOutput)
// does, for i below count; several seeds at once where the CPU allows.
void prepareMtStates(const uint64_t* initialSeeds, std::size_t count, int lastOutput, MtState* out);

// The batch preparations behind prepareMtStates, chosen by the dispatcher:
// plain C++ with eight seeds side by side, or several registers of eight
// (AVX2) or sixteen (AVX-512) seeds interleaved. MtState::prepare, one seed
// at a time, is the reference they are tested against.
using MtBatchPrepare = void (*)(const uint64_t* initialSeeds, std::size_t count, int lastOutput, MtState* out);
MtBatchPrepare mtBatchPrepareFor(CpuDispatch dispatch);

class MtState {
public:
    // Five-bit values are kept in a byte array with this many spare bytes past
    // output 623, so that a vector load of 32 values from any output in
    // range stays within the array (the bytes past lastOutput are zero or
    // values of an earlier seed, never read as outputs).
    static constexpr int kFiveBitsPadding = 32;

    // Prepares outputs 0 to lastOutput (clamped to 0..623). Only the words a
    // reader of those outputs needs are computed: output k depends on the
    // initial words k, k + 1 and k + 397 and, from k = 227 on, on earlier
    // twisted words.
    void prepare(uint32_t seed, int lastOutput);

    // The top five bits of tempered output k of the last prepare(), for k
    // within 0..lastOutput; the caller stays within.
    uint32_t fiveBits(int k) const {
        TARN_CHECK(k >= 0 && k <= lastOutput_);
        return fiveBits_[static_cast<std::size_t>(k)];
    }
    // The five-bit values of outputs 0 to lastOutput, one byte each, followed
    // by at least kFiveBitsPadding readable bytes.
    const uint8_t* fiveBitValues() const { return fiveBits_.data(); }
    int lastOutput() const { return lastOutput_; }

    // For the batch kernels: the five-bit value of output k (mtFiveBits of
    // its twisted word), then the extent once values 0 to lastOutput are
    // stored; fiveBitStore() takes them several at a time.
    void storeFiveBits(int k, uint32_t fiveBits) { fiveBits_[static_cast<std::size_t>(k)] = static_cast<uint8_t>(fiveBits); }
    void setLastOutput(int lastOutput) { lastOutput_ = lastOutput; }
    uint8_t* fiveBitStore() { return fiveBits_.data(); }

private:
    std::array<uint8_t, kMtOutputs + kFiveBitsPadding> fiveBits_{};
    int lastOutput_ = -1;
};

}  // namespace tarn
