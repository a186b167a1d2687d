// The position tests of LcgIvNatureSearch as tests on raw words, run over a
// whole range of positions at once: a portable loop and an AVX2 kernel that
// tests eight consecutive positions per register.
//
// Every test of the rules becomes one of three kinds:
// - a word range: a value U >> 27 within [min, max] is the word within
//   [min << 27, max << 27 | 0x07FFFFFF], and a nature index k is the word
//   within [ceil(k 2^32 / 25), ceil((k + 1) 2^32 / 25) - 1]; each is one
//   unsigned compare of U - low against the span;
// - the hidden-power bits: x and y gathered from bits 27 and 28 of the six
//   words, the power test y >= minY and the type test x within a range;
// - the rare test of the personality value.
// The word ranges are kept most selective first: the kernels test the first
// one or two on every position and the rest only where those pass. The
// positions that pass are judged again by LcgIvRules, which also gives the
// values of their line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "search/request.hpp"
#include "seed/cpu_dispatch.hpp"

namespace tarn {

struct LcgIvScanPlan {
    // words[i + offset] within low to low + span, compared unsigned.
    struct WordRange {
        uint8_t nature;  // 1: the nature words, 0: the run of individual-value words
        uint8_t offset;  // 0 to 5 in the individual-value run, 0 for the nature words
        uint32_t low;
        uint32_t span;
    };

    bool never = false;  // some test fails every position
    std::array<WordRange, 7> ranges{};
    int rangeCount = 0;  // the restricting ranges, most selective first
    bool hiddenPower = false;  // whether the power or the type test restricts
    uint32_t minY = 0;         // the power bits y at least this (0 to 63)
    uint32_t typeLow = 0;      // the type bits x within typeLow to typeHigh
    uint32_t typeHigh = 63;
    int32_t pidKind = 0;  // 1 or 2: the rare test on the personality value
    uint32_t idXor = 0;   // lcgIdA ^ lcgIdB (the low 16 bits take part)
};

LcgIvScanPlan lcgIvScanPlan(const SearchRequest& r);

// Writes to `out`, in ascending order, every i below count whose position
// passes the plan and returns how many. ivWords[i + k] is word k of position
// i's individual values (k 0 to 5, and 8 and 9 with a rare test);
// natureWords[i] is its nature word. `out` has room for count entries.
using LcgIvScanKernel = std::size_t (*)(const LcgIvScanPlan& plan, const uint32_t* ivWords,
                                        const uint32_t* natureWords, std::size_t count, int32_t* out);

std::size_t scanLcgIvPortable(const LcgIvScanPlan& plan, const uint32_t* ivWords, const uint32_t* natureWords,
                              std::size_t count, int32_t* out);
#if TARN_X86
std::size_t scanLcgIvAvx2(const LcgIvScanPlan& plan, const uint32_t* ivWords, const uint32_t* natureWords,
                          std::size_t count, int32_t* out);
#endif

// The fastest kernel of a dispatch.
LcgIvScanKernel lcgIvScanFor(CpuDispatch dispatch);
inline LcgIvScanKernel activeLcgIvScan() { return lcgIvScanFor(activeCpu()); }

}  // namespace tarn
