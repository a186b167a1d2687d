#include "seed/mt19937.hpp"

#include <array>

namespace tarn {

void MtState::prepare(uint32_t seed, int lastOutput) {
    if (lastOutput < 0) lastOutput = 0;
    if (lastOutput > kMtOutputs - 1) lastOutput = kMtOutputs - 1;
    lastOutput_ = lastOutput;

    const int initCount = lastOutput < 227 ? lastOutput + 398 : kMtOutputs;
    // The words are this call's own: only their five-bit values are kept.
    std::array<uint32_t, kMtOutputs> words;
    words[0] = seed;
    for (int i = 1; i < initCount; ++i) {
        const uint32_t prev = words[i - 1];
        words[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
    }
    // The generation step in place, in ascending order as the standard one:
    // from k = 227 on it reads words that are already twisted.
    for (int k = 0; k <= lastOutput; ++k) {
        const uint32_t y = (words[k] & 0x80000000u) | (words[(k + 1) % kMtOutputs] & 0x7FFFFFFFu);
        words[k] = words[(k + 397) % kMtOutputs] ^ (y >> 1) ^ ((y & 1) ? 0x9908B0DFu : 0u);
    }
    for (int k = 0; k <= lastOutput; ++k) fiveBits_[static_cast<std::size_t>(k)] = static_cast<uint8_t>(mtFiveBits(words[k]));
}

}  // namespace tarn
