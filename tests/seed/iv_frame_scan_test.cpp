// Every frame scan against the plain bounds test of each frame's IvSet.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "seed/iv_frame_scan.hpp"
#include "seed/iv_frames.hpp"

namespace tarn {
namespace {

uint32_t plainMask(const MtState& mt, const IvBounds& bounds, int first, int count, bool shifted) {
    uint32_t mask = 0;
    for (int i = 0; i < count; ++i)
        if (ivSetInBounds(bounds, ivSetAt(mt, first + i, shifted))) mask |= uint32_t{1} << i;
    return mask;
}

TEST(IvFrameScan, EveryKernelFindsTheFramesWithinTheBounds) {
    std::vector<IvFrameScanKernel> kernels;
    for (const CpuDispatch d : availableCpuDispatches()) kernels.push_back(ivFrameScanFor(d));
    std::mt19937 rng(11);
    // Bounds that pass often enough to mix bits, and the clamped extremes.
    const auto randomBounds = [&rng] {
        IvBounds b;
        for (int j = 0; j < 6; ++j) {
            const int32_t edges[] = {INT32_MIN, -1, 0, 31, 32, INT32_MAX};
            const auto r = static_cast<uint32_t>(rng());
            b[static_cast<std::size_t>(j)] = r % 4 == 0 ? edges[r % 6] : static_cast<int32_t>(24 + r % 8);       // maximum
            b[static_cast<std::size_t>(j) + 6] = r % 5 == 0 ? edges[(r >> 3) % 6] : static_cast<int32_t>(r % 9);  // minimum
        }
        return b;
    };
    MtState mt;
    for (int trial = 0; trial < 200; ++trial) {
        const bool shifted = (trial & 1) != 0;
        mt.prepare(static_cast<uint32_t>(rng()), kMtOutputs - 1);
        const IvBounds bounds = trial == 0 ? IvBounds{31, 31, 31, 31, 31, 31, 0, 0, 0, 0, 0, 0} : randomBounds();
        const IvFrameBounds scan = ivFrameBounds(bounds, shifted);
        const int highest = kMtOutputs - 1 - (shifted ? 6 : 5);  // the last frame that fits
        // Starts at 0, anywhere, and so that the frames end at the last one.
        for (const int first : {0, static_cast<int>(rng() % 500), highest - 31, highest - 7, highest}) {
            for (int count = 0; count <= kIvFrameScanWidth && first + count - 1 <= highest; ++count) {
                const uint32_t expected = plainMask(mt, bounds, first, count, shifted);
                for (const IvFrameScanKernel kernel : kernels)
                    ASSERT_EQ(kernel(mt.fiveBitValues(), first, count, scan), expected)
                        << "trial " << trial << ", frames " << first << " + " << count;
            }
        }
    }
}

// Only outputs 0 to lastOutput are prepared; the scan of the last frames
// reads bytes past them and must still mask them off.
TEST(IvFrameScan, FramesPastTheRangeAreNeverReported) {
    MtState mt;
    mt.prepare(0x6B65C03B, 5);  // frame 0 only
    const IvFrameBounds open = ivFrameBounds({31, 31, 31, 31, 31, 31, 0, 0, 0, 0, 0, 0}, false);
    for (const CpuDispatch d : availableCpuDispatches()) EXPECT_EQ(ivFrameScanFor(d)(mt.fiveBitValues(), 0, 1, open), 1u);
}

}  // namespace
}  // namespace tarn
