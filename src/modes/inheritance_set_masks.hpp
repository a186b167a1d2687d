// The tests of an inherited set as a few operations on six-bit masks, one
// bit per stat at the stat's place in the hidden-power sums (H 0, A 1, B 2,
// S 3, C 4, D 5). A frame is reduced once to the stats outside bounds and
// its odd and "high" (remainder 2 or 3 on division by four) bits; a
// position's picks once to the picked stats and the parents' bits there.
// The inherited set then passes when every stat outside bounds is picked
// (from a parent within bounds) and the merged bits x and y give a wanted
// type and a power high enough: two lookups in 64-bit tables.
#pragma once

#include <array>
#include <cstdint>

#include "modes/inheritance_rules.hpp"
#include "search/request.hpp"
#include "seed/iv.hpp"

namespace tarn {

class InheritedSetMasks {
public:
    struct Frame {
        uint8_t outOfBounds;  // stats whose value lies outside bounds
        uint8_t odd;          // x bits of the values
        uint8_t high;         // y bits of the values
    };
    struct Picks {
        uint8_t picked;  // the three picked stats
        uint8_t odd;     // x bits of the picked parents' values
        uint8_t high;    // y bits of the picked parents' values
        bool reachable;  // every picked parent's value lies within bounds
    };

    explicit InheritedSetMasks(const SearchRequest& r) : bounds_(r.ivBounds), parents_(r.parentIvs) {
        for (uint32_t v = 0; v < 64; ++v) {
            // hiddenPowerKind and hiddenPowerPower of x and y.
            if (r.hiddenPowerType == -1 || static_cast<int32_t>(v * 15 / 63) == r.hiddenPowerType) typeOk_ |= uint64_t{1} << v;
            if (static_cast<int32_t>(v * 40 / 63 + 30) >= r.hiddenPowerMin) powerOk_ |= uint64_t{1} << v;
        }
        for (int s = 0; s < 6; ++s)
            if (ivInBounds(bounds_, s, parents_[s]) || ivInBounds(bounds_, s, parents_[6 + s])) parentReach_ |= bitOf(s);
    }

    Frame frame(const IvSet& iv) const {
        Frame f{0, 0, 0};
        for (int s = 0; s < 6; ++s) {
            if (!ivInBounds(bounds_, s, iv[s])) f.outOfBounds |= bitOf(s);
            if (isOdd(iv[s])) f.odd |= bitOf(s);
            if (isHigh(iv[s])) f.high |= bitOf(s);
        }
        return f;
    }

    Picks picks(const InheritancePicks& p) const {
        Picks m{0, 0, 0, true};
        for (const InheritancePick& pick : p.picks) {
            const int32_t v = parents_[6 * pick.parent + pick.stat];
            m.picked |= bitOf(pick.stat);
            if (isOdd(v)) m.odd |= bitOf(pick.stat);
            if (isHigh(v)) m.high |= bitOf(pick.stat);
            m.reachable = m.reachable && ivInBounds(bounds_, pick.stat, v);
        }
        return m;
    }

    // Whether any picks could make the frame pass: three stats are picked, so
    // at most three may lie outside bounds, each with a parent within.
    bool frameCanPass(const Frame& f) const {
        return atMostThreeBits(f.outOfBounds) && (f.outOfBounds & ~parentReach_) == 0;
    }

    // The inherited set of a frame under reachable picks passes.
    bool passes(const Frame& f, const Picks& p) const {
        const uint8_t kept = static_cast<uint8_t>(~p.picked);
        const unsigned x = static_cast<unsigned>((f.odd & kept) | p.odd);
        const unsigned y = static_cast<unsigned>((f.high & kept) | p.high);
        return (f.outOfBounds & kept) == 0 && ((typeOk_ >> x) & (powerOk_ >> y) & 1) != 0;
    }

private:
    // Without a popcount instruction in the baseline, clearing the lowest
    // set bit three times is cheaper than the library call.
    static constexpr bool atMostThreeBits(unsigned m) {
        m &= m - 1;
        m &= m - 1;
        m &= m - 1;
        return m == 0;
    }
    static constexpr uint8_t bitOf(int stat) {
        constexpr uint8_t kBit[6] = {1, 2, 4, 16, 32, 8};
        return kBit[stat];
    }
    // As the hidden-power sums take them: remainders, so a negative value gives 0.
    static constexpr bool isOdd(int32_t v) { return v % 2 == 1; }
    static constexpr bool isHigh(int32_t v) { return v % 4 >= 2; }

    IvBounds bounds_;
    std::array<int32_t, 12> parents_;
    uint64_t typeOk_ = 0;
    uint64_t powerOk_ = 0;
    uint8_t parentReach_ = 0;
};

}  // namespace tarn
