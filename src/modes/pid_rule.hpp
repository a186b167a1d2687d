// How the personality-listing search forms a personality value from the
// word of a position, and whether it is listed.
#pragma once

#include <cstdint>
#include <optional>

#include "seed/iv.hpp"

namespace tarn {

class PidRule {
public:
    PidRule(int32_t pidRule, bool topBitRule, int32_t idA, int32_t idB)
        : rule_(pidRule), topBitRule_(topBitRule), idA_(idA), idB_(idB) {}

    int32_t rule() const { return rule_; }
    bool topBitRule() const { return topBitRule_; }
    // idA ^ idB: the rare test and the top-bit rule depend on nothing else.
    uint32_t ids() const { return static_cast<uint32_t>(idA_) ^ static_cast<uint32_t>(idB_); }

    // Rules 1 to 3 form a value; any other forms none, so nothing is listed.
    bool formsValues() const { return rule_ >= 1 && rule_ <= 3; }

    // The value formed from word x, before the rare test.
    uint32_t valueOf(uint32_t x) const {
        uint32_t v = x;
        if (rule_ == 1) {
            v = x == 0 ? 0 : x - 1;
        } else if (rule_ == 3) {
            // Bit 16 inverted; bit 31 ends up equal to bit 0 of x.
            v = (x >> 31) == (x & 1) ? x ^ 0x10000u : x ^ 0x80010000u;
        }
        if (topBitRule_) {
            const uint32_t bit = (v ^ static_cast<uint32_t>(idA_) ^ static_cast<uint32_t>(idB_)) & 1;
            v = (v & 0x7FFFFFFFu) | (bit << 31);
        }
        return v;
    }

    // The value of word x when it passes the rare test.
    std::optional<uint32_t> listed(uint32_t x) const {
        if (!formsValues()) return std::nullopt;
        const uint32_t v = valueOf(x);
        if (!rareTest(idA_, idB_, v)) return std::nullopt;
        return v;
    }

private:
    int32_t rule_;
    bool topBitRule_;
    int32_t idA_, idB_;
};

}  // namespace tarn
