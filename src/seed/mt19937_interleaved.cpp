// MT19937 preparation in plain C++, several seeds side by side: the
// initialisation of one seed is a chain of dependent multiplies, so chains
// of kSide seeds are stepped together and their multiplies overlap. As the
// vector forms, for outputs below 227 the chain runs without storing its
// words but the first lastOutput + 2: output k is twisted as soon as initial
// word k + 397 comes out. Longer extents go one seed after another through
// MtState::prepare.
#include "seed/mt19937_interleaved.hpp"

#include <algorithm>
#include <array>

#include "seed/mt19937.hpp"

namespace tarn {
namespace {

// Eight chains keep a scalar multiplier busy where four leave it waiting on
// the chain's latency (shift, xor, multiply, add).
constexpr std::size_t kSide = 8;
constexpr int kShortTwist = 227;
constexpr int kFar = 397;

constexpr uint32_t twistedWord(uint32_t w, uint32_t next, uint32_t far) {
    const uint32_t y = (w & 0x80000000u) | (next & 0x7FFFFFFFu);
    return far ^ (y >> 1) ^ ((y & 1) ? 0x9908B0DFu : 0u);
}

using Side = std::array<uint32_t, kSide>;

inline void step(Side& w, uint32_t index) {
    for (std::size_t j = 0; j < kSide; ++j) w[j] = 1812433253u * (w[j] ^ (w[j] >> 30)) + index;
}

// Outputs 0 to lastOutput (below kShortTwist) of up to kSide seeds; lanes past
// n repeat seed 0 and are not kept.
void prepareSide(const uint64_t* seeds, std::size_t n, int lastOutput, MtState* out) {
    const int kept = lastOutput + 2;
    std::array<Side, kShortTwist + 1> head;
    Side w;
    for (std::size_t j = 0; j < kSide; ++j) w[j] = static_cast<uint32_t>(seeds[j < n ? j : 0] >> 32);
    head[0] = w;
    int i = 1;
    for (; i < kept; ++i) {
        step(w, static_cast<uint32_t>(i));
        head[static_cast<std::size_t>(i)] = w;
    }
    for (; i < kFar; ++i) step(w, static_cast<uint32_t>(i));
    for (int k = 0; k <= lastOutput; ++k, ++i) {
        step(w, static_cast<uint32_t>(i));
        const Side& a = head[static_cast<std::size_t>(k)];
        const Side& b = head[static_cast<std::size_t>(k) + 1];
        for (std::size_t j = 0; j < n; ++j) {
            out[j].storeFiveBits(k, mtFiveBits(twistedWord(a[j], b[j], w[j])));
        }
    }
    for (std::size_t j = 0; j < n; ++j) out[j].setLastOutput(lastOutput);
}

}  // namespace

void prepareMtStatesInterleaved(const uint64_t* initialSeeds, std::size_t count, int lastOutput, MtState* out) {
    lastOutput = std::clamp(lastOutput, 0, kMtOutputs - 1);
    if (lastOutput >= kShortTwist) {
        for (std::size_t i = 0; i < count; ++i) out[i].prepare(static_cast<uint32_t>(initialSeeds[i] >> 32), lastOutput);
        return;
    }
    for (std::size_t done = 0; done < count; done += kSide)
        prepareSide(initialSeeds + done, std::min(kSide, count - done), lastOutput, out + done);
}

}  // namespace tarn
