// Batch preparation of MT19937 states against MtState::prepare, one seed at
// a time, for batch sizes around the lane count and every kind of extent.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "seed/cpu_dispatch.hpp"
#include "seed/lcg.hpp"
#include "seed/mt19937.hpp"
#include "seed/mt19937_avx2.hpp"

namespace tarn {
namespace {

using BatchPrepare = void (*)(const uint64_t*, std::size_t, int, MtState*);

std::vector<BatchPrepare> batchPreparations() {
    std::vector<BatchPrepare> all;
    for (const CpuDispatch d : availableCpuDispatches()) all.push_back(mtBatchPrepareFor(d));
    return all;
}

TEST(MtBatch, MatchesOneSeedAtATime) {
    // Extents: clamped ones, the IV frames' few outputs (fewer than, just and
    // more than the eight the kernel stores at a time), both sides of 62
    // (the most the AVX2 kernel's eight-register form keeps), both sides of
    // 227 (where the twist starts reading twisted words) and all 624.
    const int lastOutputs[] = {-1, 0, 5, 6, 7, 10, 62, 63, 226, 227, 228, 400, 623, 700};
    // Counts around one register of eight or sixteen, groups of two, four
    // and eight registers (up to 64, the driver's batch, and 128), so that
    // every shape of a short rest runs.
    const std::size_t counts[] = {0, 1, 7, 8, 9, 15, 16, 17, 24, 25, 31, 32, 33, 40, 47, 48, 49, 57, 63, 64, 65, 100, 128, 129};
    for (const BatchPrepare prepare : batchPreparations()) {
        for (const int lastOutput : lastOutputs) {
            for (const std::size_t count : counts) {
                std::vector<uint64_t> seeds(count);
                uint64_t s = 0x6B65C03BDC0AD004ULL + count;
                for (uint64_t& seed : seeds) seed = s = lcgStep(s);
                std::vector<MtState> batch(count);
                prepare(seeds.data(), count, lastOutput, batch.data());
                for (std::size_t i = 0; i < count; ++i) {
                    MtState one;
                    one.prepare(static_cast<uint32_t>(seeds[i] >> 32), lastOutput);
                    ASSERT_EQ(batch[i].lastOutput(), one.lastOutput());
                    for (int k = 0; k <= one.lastOutput(); ++k) {
                        ASSERT_EQ(batch[i].fiveBitValues()[k], one.fiveBits(k)) << "last " << lastOutput << ", seed " << i << ", k " << k;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace tarn
