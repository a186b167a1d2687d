// The AVX-512 MT19937 preparation under emulation (see
// lcg_fill_avx512_test.cpp): compared state by state with MtState::prepare,
// for batch sizes around its lane groups and extents on both sides of its
// forms' limits.
#include "emulated/emulated_avx512.hpp"

#define tarn tarn_emulated
#include "seed/mt19937.cpp"
#include "seed/mt19937_avx512.cpp"
#undef tarn

// The AVX2 preparation that the AVX-512 form hands longer extents to, in
// plain code: the AVX2 form is compared with the plain one by the dispatch
// tests.
void tarn_emulated::prepareMtStatesAvx2(const uint64_t* initialSeeds, std::size_t count, int lastOutput, MtState* out) {
    for (std::size_t i = 0; i < count; ++i) out[i].prepare(static_cast<uint32_t>(initialSeeds[i] >> 32), lastOutput);
}

namespace {

namespace emulated = tarn_emulated;

TEST(EmulatedAvx512, MtPreparationMatchesOneSeedAtATime) {
    SKIP_WITHOUT_AVX2();
    // Extents: the IV frames' few outputs, both sides of 62 (the most the
    // eight-register form keeps), both sides of 227 (where the AVX2 form
    // takes over). Counts: around one, two, four and eight registers.
    const int lastOutputs[] = {0, 5, 10, 62, 63, 226, 227};
    const std::size_t counts[] = {1, 15, 16, 17, 33, 47, 48, 63, 64, 65, 127, 128, 129};
    for (const int lastOutput : lastOutputs) {
        for (const std::size_t count : counts) {
            std::vector<uint64_t> seeds(count);
            uint64_t s = 0x6B65C03BDC0AD004ULL + count;
            for (uint64_t& seed : seeds) seed = s = s * 0x5D588B656C078965ULL + 0x269EC3ULL;
            std::vector<emulated::MtState> batch(count);
            emulated::prepareMtStatesAvx512(seeds.data(), count, lastOutput, batch.data());
            for (std::size_t i = 0; i < count; ++i) {
                emulated::MtState one;
                one.prepare(static_cast<uint32_t>(seeds[i] >> 32), lastOutput);
                ASSERT_EQ(batch[i].lastOutput(), one.lastOutput());
                for (int k = 0; k <= lastOutput; ++k)
                    ASSERT_EQ(batch[i].fiveBits(k), one.fiveBits(k)) << "last " << lastOutput << ", seed " << i << ", k " << k;
            }
        }
    }
}

}  // namespace
