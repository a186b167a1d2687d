// Every SHA-1 seed kernel this CPU can run against the portable reference,
// seed for seed, over varied messages and Timer0 ranges that end inside and
// on the edges of a kernel's lane groups.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "seed/sha1_rows.hpp"
#include "support/initial_seed.hpp"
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

TEST(CpuDispatch, ListsPortableFirstAndLowersOnlyWithinTheMachine) {
    const auto all = availableCpuDispatches();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), CpuDispatch{});
    EXPECT_EQ(all.back(), detectedCpu());
    {
        const ScopedCpuDispatch portable(CpuDispatch{});
        EXPECT_EQ(activeCpu(), CpuDispatch{});
        EXPECT_STREQ(activeSha1Kernel().name, "portable");
        // Asking for more than the CPU has gives what it has.
        setActiveCpu({CpuLevel::Avx512, true});
        EXPECT_EQ(activeCpu(), detectedCpu());
    }
    for (const CpuDispatch d : all) EXPECT_NE(std::string(dispatchName(d)), "") << static_cast<int>(d.level);
}

// Where a level has the SHA extensions and a lane kernel, the faster of the
// two on this CPU is taken: never a kernel above the level, nor the plain one.
TEST(CpuDispatch, TheTimedSha1ChoiceStaysWithinTheLevel) {
    for (const CpuDispatch d : availableCpuDispatches()) {
        std::vector<std::string> allowed;
        if (d.sha) allowed.push_back("shani");
        if (d.level == CpuLevel::Avx2) allowed.push_back("avx2");
        if (d.level == CpuLevel::Avx512) allowed.push_back("avx512");
        if (allowed.empty()) allowed.push_back("portable");
        const std::string name = sha1KernelFor(d).name;
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end()) << dispatchName(d) << ": " << name;
    }
}

// The distinct SHA-1 kernels of every dispatch this CPU runs.
std::vector<Sha1Kernel> availableSha1Kernels() {
    std::vector<Sha1Kernel> kernels;
    for (const CpuDispatch d : availableCpuDispatches()) {
        const Sha1Kernel& k = sha1KernelFor(d);
        bool seen = false;
        for (const Sha1Kernel& s : kernels) seen = seen || s.seeds == k.seeds;
        if (!seen) kernels.push_back(k);
    }
#if TARN_X86
    // The other stream counts of the SHA extensions, which the limit probe
    // of the benchmarks times.
    if (detectedCpu().sha) {
        kernels.push_back({"shani2", 2, sha1SeedsShaNiStreams<2>});
        kernels.push_back({"shani8", 8, sha1SeedsShaNiStreams<8>});
    }
#endif
    return kernels;
}

SearchRequest randomRequest(std::mt19937& rng) {
    SearchRequest r;
    for (auto& w : r.message.prefix) w = static_cast<uint32_t>(rng());
    r.message.word5High = static_cast<uint16_t>(rng());
    r.message.word6 = static_cast<uint32_t>(rng());
    r.message.word7 = static_cast<uint32_t>(rng());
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

// The lane words of a batch, and the seeds of its messages built whole and
// hashed one at a time by the plain compression.
struct Lanes {
    std::vector<uint32_t> word5, word9, word12;
    MessageLanes view() const { return {word5.data(), word9.data(), word12.data()}; }
};

// The lanes of consecutive Timer0 values of the message's one key combination.
Lanes consecutiveTimer0s(const SeedMessage& message, uint32_t start, std::size_t count) {
    Lanes lanes;
    for (std::size_t i = 0; i < count; ++i) {
        lanes.word5.push_back(message.timer0Word(start + static_cast<uint32_t>(i)));
        lanes.word9.push_back(message.base()[9]);
        lanes.word12.push_back(message.base()[12]);
    }
    return lanes;
}

std::vector<uint64_t> referenceSeeds(const SeedMessage& message, const Lanes& lanes) {
    std::vector<uint64_t> seeds;
    for (std::size_t i = 0; i < lanes.word5.size(); ++i) {
        Sha1Block block = message.base();
        block[5] = lanes.word5[i];
        block[9] = lanes.word9[i];
        block[12] = lanes.word12[i];
        const Sha1Digest d = sha1CompressPortable(block);
        seeds.push_back(initialSeedFromDigest(d[0], d[1]));
    }
    return seeds;
}

// Runs the kernel with one guard slot past the end, which must stay untouched.
std::vector<uint64_t> kernelSeeds(const Sha1Kernel& kernel, const SeedMessage& message, const Lanes& lanes) {
    const std::size_t count = lanes.word5.size();
    std::vector<uint64_t> out(count + 1, 0xA5A5A5A5A5A5A5A5ULL);
    kernel.seeds(message.base(), lanes.view(), count, out.data());
    EXPECT_EQ(out.back(), 0xA5A5A5A5A5A5A5A5ULL) << kernel.name << " wrote past " << count << " seeds";
    out.pop_back();
    return out;
}

// Counts around one and two lane groups (a lane kernel runs whole groups of
// every register, then the rest a register at a time), a driver batch and
// beyond.
constexpr std::size_t kCounts[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 100, 127, 128, 129, 200};

class EveryKernel : public ::testing::TestWithParam<Sha1Kernel> {};

TEST_P(EveryKernel, GivesTheWorkedExampleSeed) {
    SeedMessage message(testing::smallRequest().message);
    message.setPoint(SeedPoint{13, 1, 2, 3, 15, 4, 5, 1023});
    EXPECT_EQ(kernelSeeds(GetParam(), message, consecutiveTimer0s(message, 0x0C79, 1)),
              std::vector<uint64_t>{0x6B65C03BDC0AD004ULL});
}

TEST_P(EveryKernel, MatchesThePortableKernelSeedForSeed) {
    // Starts near 0 and near the top, where Timer0 wraps in word 5.
    const uint32_t starts[] = {0, 0x0C79, 0xFFFB};
    std::mt19937 rng(20130102);
    for (int trial = 0; trial < 40; ++trial) {
        SearchRequest request = randomRequest(rng);
        request.message.noPmBit = (trial & 1) != 0;
        SeedMessage message(request.message);
        message.setPoint(randomPoint(rng));
        for (const std::size_t count : kCounts) {
            for (uint32_t start : starts) {
                if (trial % 4 == 3) start = rng() & 0xFFFF;
                const Lanes lanes = consecutiveTimer0s(message, start, count);
                std::vector<uint64_t> expected(count + 1, 0xA5A5A5A5A5A5A5A5ULL);
                sha1SeedsPortable(message.base(), lanes.view(), count, expected.data());
                expected.pop_back();
                ASSERT_EQ(kernelSeeds(GetParam(), message, lanes), expected)
                    << "trial " << trial << ", Timer0 from " << start << ", count " << count;
            }
        }
    }
}

// Batches across key combinations and seconds: every lane has its own Timer0,
// time and key words. Compared with whole messages hashed one by one, which
// also checks the portable kernel.
TEST_P(EveryKernel, GivesEveryLaneTheSeedOfItsOwnMessage) {
    std::mt19937 rng(20130103);
    for (int trial = 0; trial < 20; ++trial) {
        SeedMessage message(randomRequest(rng).message);
        message.setPoint(randomPoint(rng));
        for (const std::size_t count : kCounts) {
            Lanes lanes;
            for (std::size_t i = 0; i < count; ++i) {
                const SeedPoint p = randomPoint(rng);
                lanes.word5.push_back(message.timer0Word(static_cast<uint32_t>(rng())));
                lanes.word9.push_back(timeWord(p, (trial & 1) != 0));
                lanes.word12.push_back(keyWord(p.key));
            }
            ASSERT_EQ(kernelSeeds(GetParam(), message, lanes), referenceSeeds(message, lanes))
                << "trial " << trial << ", count " << count;
        }
    }
}

// Every row form against whole messages hashed one by one: a second's
// points from runs that start at every multiple of the run alignment and
// hold up to a second's end. The table has no room past the second's last
// point, so that a kernel that read beyond it would read outside it (which
// the sanitizer builds catch).
std::vector<const Sha1RowKernel*> availableRowForms() {
    std::vector<const Sha1RowKernel*> forms;
#if TARN_X86
    const CpuDispatch cpu = detectedCpu();
    if (cpu.level >= CpuLevel::Avx2) forms.push_back(&kSha1Avx2Rows);
    if (cpu.level >= CpuLevel::Avx512) forms.push_back(&kSha1Avx512Rows);
    if (cpu.sha) {
        for (const Sha1RowKernel* k : {&sha1ShaNiRowKernel<2>(), &sha1ShaNiRowKernel<4>(), &sha1ShaNiRowKernel<6>(),
                                       &sha1ShaNiRowKernel<8>()})
            forms.push_back(k);
    }
#endif
    return forms;
}

// The row choice of a level is one of the level's own row forms.
TEST(CpuDispatch, TheTimedRowChoiceStaysWithinTheLevel) {
    for (const CpuDispatch d : availableCpuDispatches()) {
        const Sha1RowKernel* rows = sha1RowKernelFor(d);
        if (d.level == CpuLevel::Portable && !d.sha) {
            EXPECT_EQ(rows, nullptr);
            continue;
        }
        ASSERT_NE(rows, nullptr) << dispatchName(d);
        std::vector<std::string> allowed;
        if (d.sha) allowed.push_back("shani");
        if (d.level == CpuLevel::Avx2) allowed.push_back("avx2");
        if (d.level == CpuLevel::Avx512) allowed.push_back("avx512");
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), std::string(rows->name)), allowed.end())
            << dispatchName(d) << ": " << rows->name;
    }
}

TEST(Sha1RowForms, GiveEveryPointTheSeedOfItsOwnMessage) {
    const std::vector<const Sha1RowKernel*> forms = availableRowForms();
    if (forms.empty()) GTEST_SKIP() << "no kernel of this CPU has a row form";
    std::mt19937 rng(20130104);
    for (int trial = 0; trial < 8; ++trial) {
        SeedMessage message(randomRequest(rng).message);
        message.setPoint(randomPoint(rng));
        const SeedPoint second = randomPoint(rng);
        const std::size_t points = trial == 0 ? 16 : 100 + rng() % 200;  // a second's points
        Lanes lanes;
        for (std::size_t i = 0; i < points; ++i) {
            lanes.word5.push_back(message.timer0Word(static_cast<uint32_t>(rng())));
            lanes.word9.push_back(timeWord(second, (trial & 1) != 0));
            lanes.word12.push_back(keyWord(static_cast<uint32_t>(rng())));
        }
        const std::vector<uint64_t> expected = referenceSeeds(message, lanes);
        for (const Sha1RowKernel* form : forms) {
            std::vector<Sha1RowChunk> table(form->pointTableChunks(points)), secondRow(form->secondRowChunks);
            form->pointTable(message.base(), lanes.word5.data(), lanes.word12.data(), points, table.data());
            form->secondRow(message.base(), lanes.word9[0], secondRow.data());
            for (std::size_t first = 0; first < points; first += form->runAlignment) {
                for (const std::size_t count : kCounts) {
                    if (count > points - first) break;
                    std::vector<uint64_t> out(count + 1, 0xA5A5A5A5A5A5A5A5ULL);
                    form->seeds(message.base(), secondRow.data(), table.data(), first, count, out.data());
                    ASSERT_EQ(out.back(), 0xA5A5A5A5A5A5A5A5ULL) << form->name << " wrote past " << count << " seeds";
                    out.pop_back();
                    const auto from = expected.begin() + static_cast<std::ptrdiff_t>(first);
                    ASSERT_EQ(out, std::vector<uint64_t>(from, from + static_cast<std::ptrdiff_t>(count)))
                        << form->name << ", trial " << trial << ", points " << first << " + " << count;
                }
            }
        }
    }
}

// The driver's entry for one key combination, in chunks of any length.
TEST(MakeInitialSeeds, ConsecutiveTimer0sMatchTheOneSeedBuilder) {
    const SearchRequest request = testing::smallRequest();
    const SeedPoint point{13, 1, 2, 3, 15, 4, 5, 0x2FF};
    SeedMessage message(request.message);
    message.setPoint(point);
    std::vector<uint64_t> seeds(150);
    makeInitialSeeds(message, 0xFFC0, seeds.size(), seeds.data());
    for (std::size_t i = 0; i < seeds.size(); ++i)
        ASSERT_EQ(seeds[i], testing::makeInitialSeed(request, point, 0xFFC0 + static_cast<uint32_t>(i))) << i;
}

std::string kernelName(const ::testing::TestParamInfo<Sha1Kernel>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Available, EveryKernel, ::testing::ValuesIn(availableSha1Kernels()), kernelName);

}  // namespace
}  // namespace tarn
