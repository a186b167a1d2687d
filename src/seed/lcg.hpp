// The 64-bit linear congruential generator of the seed and its streams.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarn {

inline constexpr uint64_t kLcgMul = 0x5D588B656C078965ULL;
inline constexpr uint64_t kLcgAdd = 0x269EC3ULL;

constexpr uint64_t lcgStep(uint64_t s) { return s * kLcgMul + kLcgAdd; }

// The affine map s -> mul * s + add for n steps, by repeated squaring.
struct LcgJump {
    uint64_t mul = 1;
    uint64_t add = 0;

    static constexpr LcgJump steps(uint64_t n) {
        LcgJump result;
        uint64_t m = kLcgMul, a = kLcgAdd;
        while (n != 0) {
            if (n & 1) {
                result.mul *= m;
                result.add = result.add * m + a;
            }
            a = a * m + a;
            m *= m;
            n >>= 1;
        }
        return result;
    }
    constexpr uint64_t apply(uint64_t s) const { return s * mul + add; }
};

// The jumps of 0 to N - 1 steps, made at compile time: the start states of N
// interleaved chains cost one multiply-add each per fill, not a loop of
// squarings (which a 32-bit build pays with emulated 64-bit multiplies).
template <std::size_t N>
inline constexpr std::array<LcgJump, N> kLcgJumps = [] {
    std::array<LcgJump, N> jumps{};
    for (std::size_t i = 1; i < N; ++i) {
        jumps[i].mul = jumps[i - 1].mul * kLcgMul;
        jumps[i].add = jumps[i - 1].add * kLcgMul + kLcgAdd;
    }
    return jumps;
}();

// One generator state as a small value type.
class Lcg64 {
public:
    constexpr explicit Lcg64(uint64_t state) : state_(state) {}
    constexpr uint64_t state() const { return state_; }
    constexpr uint32_t upper() const { return static_cast<uint32_t>(state_ >> 32); }
    constexpr void step() { state_ = lcgStep(state_); }
    constexpr void jump(uint64_t n) { state_ = LcgJump::steps(n).apply(state_); }

private:
    uint64_t state_;
};

// floor(x * n / 2^32), exactly: the upper half of the 64-bit product.
constexpr uint32_t scaleWord(uint32_t x, uint32_t n) {
    return static_cast<uint32_t>((static_cast<uint64_t>(x) * n) >> 32);
}

// The word bounds of a scaled value, so that a range of scaled values is
// tested as a range of words: the smallest x with scaleWord(x, n) >= q is
// ceil(q * 2^32 / n) (2^32 when q = n), and the largest with
// scaleWord(x, n) <= q is one less than that of q + 1. For 0 <= q < n.
constexpr uint64_t firstWordScaledTo(uint32_t q, uint32_t n) {
    return ((static_cast<uint64_t>(q) << 32) + n - 1) / n;
}
constexpr uint32_t lastWordScaledTo(uint32_t q, uint32_t n) {
    return static_cast<uint32_t>(firstWordScaledTo(q + 1, n) - 1);
}

}  // namespace tarn
