#include "seed/sha1_dispatch.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "seed/sha1_kernels.hpp"

namespace tarn {
namespace {

constexpr Sha1Kernel kPortable{"portable", 1, sha1SeedsPortable};
#if TARN_X86
constexpr Sha1Kernel kAvx2{"avx2", kSha1Avx2Lanes, sha1SeedsAvx2};
constexpr Sha1Kernel kShaNi{"shani", kSha1ShaNiLanes, sha1SeedsShaNi};
constexpr Sha1Kernel kAvx512{"avx512", kSha1Avx512Lanes, sha1SeedsAvx512};

// The best time of a few runs of a kernel over one batch of messages.
double bestSeconds(const Sha1Kernel& kernel) {
    constexpr std::size_t kCount = 2 * kSha1LaneMultiple;
    std::array<uint32_t, kCount> word5{}, word9{}, word12{};
    for (std::size_t i = 0; i < kCount; ++i) {
        word5[i] = static_cast<uint32_t>(i);
        word9[i] = static_cast<uint32_t>(i / 8);
        word12[i] = static_cast<uint32_t>(i / 3);
    }
    const Sha1Block block{};
    std::array<uint64_t, kCount> out{};
    double best = 1e300;
    for (int round = 0; round < 8; ++round) {
        const auto start = std::chrono::steady_clock::now();
        kernel.seeds(block, MessageLanes{word5.data(), word9.data(), word12.data()}, kCount, out.data());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The SHA extensions against the widest lane kernel of the level. Which of
// the two is faster differs between processors that have both (on a Zen 5
// class core the SHA extensions outran four AVX2 registers of eight lanes,
// 85 M against 76 M seeds a second; on Zen 3 class cores eight lanes in one
// register already ran at 0.96 of the SHA extensions), so a short run on
// first use decides; both give the same seeds. The runs take turns, so
// that a burst of other work falls on both alike.
const Sha1Kernel& faster(const Sha1Kernel& a, const Sha1Kernel& b) {
    double ta = 1e300, tb = 1e300;
    for (int turn = 0; turn < 3; ++turn) {
        ta = std::min(ta, bestSeconds(a));
        tb = std::min(tb, bestSeconds(b));
    }
    return tb < ta ? b : a;
}

// In 32-bit code the AVX-512 level takes its lanes without a race: there
// the SHA extensions' four streams spill, and though they timed within 5 %
// of one AVX-512 register alone, searches with them ran at 0.80 to 0.87 of
// the speed (the DLL under Wine on a Zen 5 class core; their row forms
// timed 10.4 against 8.1 ns a seed).
constexpr bool kRaceAtAvx512 = sizeof(void*) == 8;

// The same for row forms, over a table of one batch's points.
double bestRowSeconds(const Sha1RowKernel& rows) {
    constexpr std::size_t kCount = 2 * kSha1LaneMultiple;
    std::array<uint32_t, kCount> word5{}, word12{};
    for (std::size_t i = 0; i < kCount; ++i) {
        word5[i] = static_cast<uint32_t>(i);
        word12[i] = static_cast<uint32_t>(i / 3);
    }
    const Sha1Block block{};
    std::vector<Sha1RowChunk> table(rows.pointTableChunks(kCount)), second(rows.secondRowChunks);
    rows.pointTable(block, word5.data(), word12.data(), kCount, table.data());
    rows.secondRow(block, 0, second.data());
    std::array<uint64_t, kCount> out{};
    double best = 1e300;
    for (int round = 0; round < 8; ++round) {
        const auto start = std::chrono::steady_clock::now();
        rows.seeds(block, second.data(), table.data(), 0, kCount, out.data());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

const Sha1RowKernel* fasterRows(const Sha1RowKernel* a, const Sha1RowKernel* b) {
    if (a == nullptr || b == nullptr) return a != nullptr ? a : b;
    double ta = 1e300, tb = 1e300;
    for (int turn = 0; turn < 3; ++turn) {
        ta = std::min(ta, bestRowSeconds(*a));
        tb = std::min(tb, bestRowSeconds(*b));
    }
    return tb < ta ? b : a;
}

// The row choice for a dispatch this CPU runs, made once per level.
const Sha1RowKernel* measuredRowChoice(CpuDispatch dispatch) {
    const Sha1RowKernel* shaNi = dispatch.sha ? &kSha1ShaNiRows : nullptr;
    switch (dispatch.level) {
        case CpuLevel::Avx512: {
            if (shaNi == nullptr || !kRaceAtAvx512) return &kSha1Avx512Rows;
            static const Sha1RowKernel* const avx512 = fasterRows(shaNi, &kSha1Avx512Rows);
            return avx512;
        }
        case CpuLevel::Avx2: {
            if (shaNi == nullptr) return &kSha1Avx2Rows;
            static const Sha1RowKernel* const avx2 = fasterRows(shaNi, &kSha1Avx2Rows);
            return avx2;
        }
        default: return shaNi;
    }
}

// The choice for a dispatch this CPU runs, made once.
const Sha1Kernel& measuredChoice(CpuDispatch dispatch) {
    if (dispatch.level == CpuLevel::Avx512) {
        if constexpr (!kRaceAtAvx512) return kAvx512;
        static const Sha1Kernel& avx512 = faster(kShaNi, kAvx512);
        return avx512;
    }
    static const Sha1Kernel& avx2 = faster(kShaNi, kAvx2);
    return avx2;
}
#endif

}  // namespace

const Sha1RowKernel* sha1RowKernelFor(CpuDispatch dispatch) {
#if TARN_X86
    // Only levels this CPU runs: asking for more gives what it has, as the
    // message forms do.
    const CpuDispatch cpu = detectedCpu();
    dispatch.sha = dispatch.sha && cpu.sha;
    dispatch.level = std::min(dispatch.level, cpu.level);
    return measuredRowChoice(dispatch);
#else
    (void)dispatch;
    return nullptr;
#endif
}

const Sha1Kernel& sha1KernelFor(CpuDispatch dispatch) {
#if TARN_X86
    // A level with the SHA extensions times them against its lane kernel
    // when this CPU runs both; otherwise the widest kernel of the level.
    const CpuDispatch cpu = detectedCpu();
    if (dispatch.sha && dispatch.level >= CpuLevel::Avx2 && cpu.sha && cpu.level >= dispatch.level)
        return measuredChoice(dispatch);
    if (dispatch.level >= CpuLevel::Avx512) return kAvx512;
    if (dispatch.sha) return kShaNi;
    if (dispatch.level >= CpuLevel::Avx2) return kAvx2;
#else
    (void)dispatch;
#endif
    return kPortable;
}

}  // namespace tarn
