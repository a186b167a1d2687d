// Every SHA-1 seed kernel this CPU can run against the portable reference,
// seed for seed, over varied messages and Timer0 ranges that end inside and
// on the edges of a kernel's lane groups.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "search/request.hpp"
#include "seed/message.hpp"
#include "seed/sha1.hpp"
#include "seed/sha1_dispatch.hpp"
#include "seed/sha1_kernels.hpp"
#include "support/memory_sink.hpp"

namespace tarn {

// Test names and failures show the kernel by name.
void PrintTo(const Sha1Kernel& kernel, std::ostream* os) { *os << kernel.name; }

namespace {

TEST(Sha1Reference, CompressesTheOneBlockMessageOfAbc) {
    Sha1Block block{};
    block[0] = 0x61626380;  // "abc", then the end marker
    block[15] = 24;
    const Sha1Digest expected{0xA9993E36, 0x4706816A, 0xBA3E2571, 0x7850C26C, 0x9CD0D89D};
    EXPECT_EQ(sha1CompressPortable(block), expected);
}

TEST(Sha1Dispatch, ListsThePortableKernelFirstAndForcesOnlyKnownNames) {
    const auto kernels = availableSha1Kernels();
    ASSERT_FALSE(kernels.empty());
    EXPECT_STREQ(kernels.front().name, "portable");
    EXPECT_FALSE(forceSha1Kernel("no-such-kernel"));
    EXPECT_TRUE(forceSha1Kernel("portable"));
    EXPECT_STREQ(activeSha1Kernel().name, "portable");
    EXPECT_TRUE(forceSha1Kernel(""));
    EXPECT_STREQ(activeSha1Kernel().name, kernels.back().name);
}

SearchRequest randomRequest(std::mt19937& rng) {
    SearchRequest r;
    r.prefixKind = 2;
    for (auto& w : r.prefixWords) w = static_cast<int32_t>(rng());
    r.word5High = static_cast<int32_t>(rng());
    r.messageWord6 = static_cast<int32_t>(rng());
    r.messageWord7 = static_cast<int32_t>(rng());
    return r;
}

SeedPoint randomPoint(std::mt19937& rng) {
    SeedPoint p;
    p.year = static_cast<int32_t>(rng() % 100);
    p.month = static_cast<int32_t>(rng() % 12 + 1);
    p.day = static_cast<int32_t>(rng() % 31 + 1);
    p.weekday = static_cast<int32_t>(rng() % 7);
    p.hour = static_cast<int32_t>(rng() % 24);
    p.minute = static_cast<int32_t>(rng() % 60);
    p.second = static_cast<int32_t>(rng() % 60);
    p.key = rng() % 1024;
    return p;
}

class EveryKernel : public ::testing::TestWithParam<Sha1Kernel> {};

TEST_P(EveryKernel, GivesTheWorkedExampleSeed) {
    SeedMessage message(testing::smallRequest());
    message.setPoint(SeedPoint{13, 1, 2, 3, 15, 4, 5, 1023}, false);
    uint64_t seed = 0;
    GetParam().seeds(message, 0x0C79, 1, &seed);
    EXPECT_EQ(seed, 0x6B65C03BDC0AD004ULL);
}

TEST_P(EveryKernel, MatchesThePortableKernelSeedForSeed) {
    // Counts around one and two lane groups, a driver batch and beyond;
    // starts near 0 and near the top, where Timer0 wraps in word 5.
    const std::size_t counts[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 100};
    const uint32_t starts[] = {0, 0x0C79, 0xFFFB};
    std::mt19937 rng(20130102);
    for (int trial = 0; trial < 40; ++trial) {
        const SearchRequest request = randomRequest(rng);
        SeedMessage message(request);
        message.setPoint(randomPoint(rng), (trial & 1) != 0);
        for (const std::size_t count : counts) {
            for (uint32_t start : starts) {
                if (trial % 4 == 3) start = rng() & 0xFFFF;
                // One slot past the end catches writes beyond `count`.
                std::vector<uint64_t> expected(count + 1, 0xA5A5A5A5A5A5A5A5ULL), actual(count + 1, 0xA5A5A5A5A5A5A5A5ULL);
                sha1SeedsPortable(message, start, count, expected.data());
                GetParam().seeds(message, start, count, actual.data());
                ASSERT_EQ(actual, expected) << "trial " << trial << ", Timer0 from " << start << ", count " << count;
            }
        }
    }
}

std::string kernelName(const ::testing::TestParamInfo<Sha1Kernel>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Available, EveryKernel, ::testing::ValuesIn(availableSha1Kernels().begin(), availableSha1Kernels().end()),
                         kernelName);

}  // namespace
}  // namespace tarn
