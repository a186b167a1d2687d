// The AVX-512 build of the seed sieve under emulation (see
// lcg_fill_avx512_test.cpp): its words compared with the bits worked out
// seed by seed with MtState::prepare and the plain filter, for each of its
// forms (few, more and all short-twist rows; hidden-power tests in the
// lanes) and for word counts around its groups of four.
#include "emulated/emulated_avx512.hpp"

#define tarn tarn_emulated
#include "modes/iv_seed_sieve_avx512.cpp"
#include "modes/iv_seed_sieve_lanes.cpp"
#include "seed/iv_frame_scan.cpp"
#include "seed/iv_frame_scan_avx2.cpp"
#undef tarn
// MtState::prepare of tarn_emulated comes from mt19937_avx512_test.cpp,
// which includes its source.

// The AVX2 lane kernel, which the dispatcher would offer beside this one, is
// not used here (the dispatch tests compare it on the CPU).
void tarn_emulated::buildIvSieveWordsAvx2(const IvSieveLanePlan&, uint64_t*, std::size_t, std::size_t) {
    ADD_FAILURE() << "the AVX2 lane kernel is not part of the emulated build";
}

#include <cstdlib>
#include <memory>

namespace {

namespace emulated = tarn_emulated;

emulated::SearchRequest sieveRequest(int frameMin, int frameMax, int32_t shifted, int32_t type, int32_t minPower) {
    emulated::SearchRequest r;
    r.ivFrameMin = frameMin;
    r.ivFrameMax = frameMax;
    r.ivOrderShifted = shifted;
    r.ivBounds = {31, 31, 31, 31, 31, 31, 30, 0, 20, 0, 0, 0};  // H 30..31, B 20..31
    r.hiddenPowerType = type;
    r.hiddenPowerMin = minPower;
    return r;
}

bool passesSomeFrame(const emulated::SearchRequest& r, uint32_t mtSeed) {
    const emulated::IvFrameRange frames = emulated::ivFrameRange(r.ivFrameMin, r.ivFrameMax, r.ivOrderShifted);
    emulated::MtState mt;
    mt.prepare(mtSeed, frames.lastOutput());
    const emulated::IvFilter filter(r);
    for (int d = frames.first; d <= frames.last; ++d) {
        if (filter.judge(emulated::ivSetAt(mt, d, frames.shifted)).passes) return true;
    }
    return false;
}

TEST(EmulatedAvx512, SieveWordsMatchTheFilterSeedBySeed) {
    SKIP_WITHOUT_AVX2();
    const emulated::SearchRequest requests[] = {
        sieveRequest(0, 5, 0, -1, 0),      // sixteen registers, few rows
        sieveRequest(2, 9, 1, -1, 0),      // shifted order
        sieveRequest(0, 40, 0, 3, 50),     // more rows, hidden power in the lanes
        sieveRequest(150, 220, 1, -1, 0),  // every short-twist row
    };
    const std::size_t counts[] = {1, 3, 4, 5, 9};
    for (const emulated::SearchRequest& r : requests) {
        const std::optional<emulated::IvSieveLanePlan> plan = emulated::ivSieveLanePlan(r);
        ASSERT_TRUE(plan.has_value());
        for (const std::size_t count : counts) {
            // The last words of the sieve: the seeds' upper bits set and
            // the top seed 0xFFFFFFFF built.
            const std::size_t first = (std::size_t{1} << 26) - count;
            const std::unique_ptr<uint64_t, decltype(&std::free)> sieve(
                static_cast<uint64_t*>(std::calloc(std::size_t{1} << 26, sizeof(uint64_t))), &std::free);
            ASSERT_NE(sieve, nullptr);
            uint64_t* words = sieve.get();
            std::fill_n(words + first - 1, count + 1, 0x5555555555555555u);
            emulated::buildIvSieveWordsAvx512(*plan, words, first, count);
            for (std::size_t w = first; w < first + count; ++w) {
                uint64_t expected = 0;
                for (uint64_t i = 0; i < 64; ++i)
                    expected |= static_cast<uint64_t>(passesSomeFrame(r, static_cast<uint32_t>(w * 64 + i))) << i;
                ASSERT_EQ(words[w], expected) << "frames " << r.ivFrameMin << "-" << r.ivFrameMax << ", word " << w;
            }
            EXPECT_EQ(words[first - 1], 0x5555555555555555u);
        }
    }
}

}  // namespace
