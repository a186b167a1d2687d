// The tests of an inherited set as a few operations on six-bit masks, one
// bit per stat at the stat's place in the hidden-power sums (H 0, A 1, B 2,
// S 3, C 4, D 5). A frame is reduced once to the stats outside bounds and
// its x (odd) and y (remainder 2 or 3 on division by four) bits; a
// position's picks once to the picked stats and the parents' bits there,
// an OR of three entries of a table of twelve. The inherited set then
// passes when every stat outside bounds is picked (from a parent within
// bounds) and the merged bits x and y give a wanted type and a power high
// enough: two lookups in 64-bit tables.
#pragma once

#include <array>
#include <cstdint>

#include "modes/inheritance_pick_runs.hpp"
#include "modes/inheritance_rules.hpp"
#include "search/request.hpp"
#include "seed/iv.hpp"

namespace tarn {

class InheritedSetMasks {
public:
    // Masks packed into one word: bits 0-5 the stats, 8-13 their x bits,
    // 16-21 their y bits.
    // A frame: the stats whose value lies outside bounds, and the x and y
    // bits of all six values.
    using Frame = uint32_t;
    // Picks: the three picked stats and the x and y bits of the picked
    // parents' values there; bit 24 set when a picked parent's value lies
    // outside bounds (such picks never pass).
    using Picks = uint32_t;
    static constexpr uint32_t kUnreachable = 1u << 24;

    explicit InheritedSetMasks(const SearchRequest& r) : bounds_(r.ivBounds) {
        for (uint32_t v = 0; v < 64; ++v) {
            // hiddenPowerKind and hiddenPowerPower of x and y.
            if (r.hiddenPowerType == -1 || static_cast<int32_t>(v * 15 / 63) == r.hiddenPowerType) typeOk_ |= uint64_t{1} << v;
            if (static_cast<int32_t>(v * 40 / 63 + 30) >= r.hiddenPowerMin) powerOk_ |= uint64_t{1} << v;
        }
        for (int st = 0; st < 6; ++st)
            for (int32_t v = 0; v < 32; ++v)
                valueTable_[st][v] = valueBits(st, v) | (ivInBounds(bounds_, st, v) ? 0 : bitOf(st));
        for (int parent = 0; parent < 2; ++parent) {
            for (int s = 0; s < 6; ++s) {
                const int32_t v = r.parentIvs[static_cast<std::size_t>(6 * parent + s)];
                const bool within = ivInBounds(bounds_, s, v);
                pick_[8 * parent + s] = valueBits(s, v) | bitOf(s) | (within ? 0 : kUnreachable);
                if (within) parentReach_ |= bitOf(s);
            }
        }
    }

    Frame frame(const IvSet& iv) const {
        Frame f = 0;
        for (int s = 0; s < 6; ++s) f |= valueBits(s, iv[s]) | (ivInBounds(bounds_, s, iv[s]) ? 0 : bitOf(s));
        return f;
    }
    // The same of six values 0 to 31 (H to S), by table.
    Frame frameOfFiveBits(uint32_t h, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t s) const {
        return valueTable_[0][h] | valueTable_[1][a] | valueTable_[2][b] | valueTable_[3][c] | valueTable_[4][d] |
               valueTable_[5][s];
    }

    Picks picks(const InheritancePicks& p) const {
        Picks m = 0;
        for (const InheritancePick& pick : p.picks) m |= pick_[8 * pick.parent + pick.stat];
        return m;
    }
    // The same of picks as the range draw packs them.
    Picks picks(PackedPicks p) const { return pick_[p & 0xF] | pick_[p >> 4 & 0xF] | pick_[p >> 8 & 0xF]; }
    static bool reachable(Picks p) { return (p & kUnreachable) == 0; }

    // Whether any picks could make the frame pass: three stats are picked, so
    // at most three may lie outside bounds, each with a parent within.
    bool frameCanPass(Frame f) const {
        const uint32_t out = f & 0x3F;
        return atMostThreeBits(out) && (out & ~parentReach_) == 0;
    }

    // The inherited set of a frame under reachable picks passes.
    bool passes(Frame f, Picks p) const {
        const uint32_t picked = p & 0x3F;
        const uint32_t kept = ~(picked * 0x10101u);  // the stats not picked, in all three fields
        const uint32_t merged = (f & kept) | p;
        const uint32_t x = merged >> 8 & 0x3F, y = merged >> 16 & 0x3F;
        return (f & kept & 0x3F) == 0 && ((typeOk_ >> x) & (powerOk_ >> y) & 1) != 0;
    }

    // Bit x of the one, bit y of the other, for the type and power tests.
    uint64_t typeTable() const { return typeOk_; }
    uint64_t powerTable() const { return powerOk_; }

private:
    // Without a popcount instruction in the baseline, clearing the lowest
    // set bit three times is cheaper than the library call.
    static constexpr bool atMostThreeBits(uint32_t m) {
        m &= m - 1;
        m &= m - 1;
        m &= m - 1;
        return m == 0;
    }
    static constexpr uint32_t bitOf(int stat) {
        constexpr uint32_t kBit[6] = {1, 2, 4, 16, 32, 8};
        return kBit[stat];
    }
    // The x and y bits of value v of a stat, as the hidden-power sums take
    // them: remainders, so a negative value gives neither.
    static constexpr uint32_t valueBits(int stat, int32_t v) {
        return (v % 2 == 1 ? bitOf(stat) << 8 : 0) | (v % 4 >= 2 ? bitOf(stat) << 16 : 0);
    }

    IvBounds bounds_;
    uint32_t valueTable_[6][32] = {};  // the frame bits of each stat's value 0 to 31
    uint32_t pick_[16] = {};  // the bits of a pick of stat s from parent k at 8 k + s
    uint64_t typeOk_ = 0;
    uint64_t powerOk_ = 0;
    uint32_t parentReach_ = 0;
};

}  // namespace tarn
