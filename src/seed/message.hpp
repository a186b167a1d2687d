// The 16-word SHA-1 message of one point of the search space, and the
// initial seed it yields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "seed/lcg.hpp"
#include "seed/message_fields.hpp"
#include "seed/message_lanes.hpp"
#include "seed/sha1.hpp"

namespace tarn {

// Two decimal digits packed into one byte; defined for 0 to 99 (other values
// give the low byte of the same formula and never read outside anything).
constexpr uint32_t bcd(int32_t x) {
    const uint32_t u = static_cast<uint32_t>(x);
    return (u + 6 * (u / 10)) & 0xFF;
}

constexpr uint32_t swap32(uint32_t x) {
    return (x >> 24) | ((x >> 8) & 0xFF00) | ((x << 8) & 0xFF0000) | (x << 24);
}

// The date, time and key of one point, as the driver holds them.
struct SeedPoint {
    int32_t year = 0, month = 0, day = 0, weekday = 0;
    int32_t hour = 0, minute = 0, second = 0;
    uint32_t key = 1023;  // KeyMask, a cleared bit means the key is held
};

// Message words 8 (date and weekday), 9 (time of day) and 12 (keys) of a
// point; SeedMessage::setPoint puts all three in place.
uint32_t dateWord(const SeedPoint& point);
uint32_t timeWord(const SeedPoint& point, bool noPmBit);
constexpr uint32_t keyWord(uint32_t key) { return swap32((key & 0x3FF) ^ 0x2C00); }

// The message with everything but the Timer0 word in place. Built once per
// search from the decoded fields, then given each point once per key
// combination; from one seed to the next only word 5 changes. Batches that
// span key combinations and seconds give words 5, 9 and 12 per lane
// (MessageLanes). `noPmBit` applies to the time word of every point.
class SeedMessage {
public:
    explicit SeedMessage(const MessageFields& fields);

    void setPoint(const SeedPoint& point);
    bool noPmBit() const { return noPmBit_; }
    // Word 5 carries the low 16 bits of the Timer0 value.
    uint32_t timer0Word(uint32_t timer0) const { return swap32(word5High_ | (timer0 & 0xFFFF)); }
    Sha1Block blockFor(uint32_t timer0) const;
    const Sha1Block& base() const { return block_; }

private:
    Sha1Block block_{};
    uint32_t word5High_ = 0;
    bool noPmBit_ = false;
};

// digestSeed of a digest, then one generator step.
// Inline: the SHA-1 kernels call it once per lane.
inline uint64_t initialSeedFromDigest(uint32_t h0, uint32_t h1) {
    const uint64_t digestSeed = static_cast<uint64_t>(swap32(h1)) << 32 | swap32(h0);
    return lcgStep(digestSeed);
}

// Seeds of `count` consecutive Timer0 values from `timer0First`.
void makeInitialSeeds(const SeedMessage& message, uint32_t timer0First, std::size_t count, uint64_t* out);
// Seeds of `count` messages that differ from the message's block as `lanes`
// says (the batches of the driver, across key combinations and seconds).
void makeInitialSeeds(const SeedMessage& message, const MessageLanes& lanes, std::size_t count, uint64_t* out);

}  // namespace tarn
