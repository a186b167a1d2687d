/*
 * Builds the one SHA-1 block behind a seed and passes batches of its variants to the active
 * kernel. The constructor fills the words fixed for a search, and setPoint then writes date, time
 * and keys. Both batch functions use that block as their base, so setPoint must run before seeds
 * are made for a point.
 */
#include "seed/message.hpp"

#include <algorithm>
#include <array>

#include "seed/sha1_dispatch.hpp"

namespace tarn {

SeedMessage::SeedMessage(const MessageFields& f)
    : word5High_(static_cast<uint32_t>(f.word5High) << 16), noPmBit_(f.noPmBit) {
    for (int i = 0; i < 5; ++i) block_[i] = swap32(f.prefix[i]);
    block_[5] = timer0Word(0);
    block_[6] = f.word6;
    block_[7] = f.word7;
    // Padding of a 52-byte message: the end bit follows word 12, word 14 stays zero and word 15
    // gives the length, 416 bits.
    block_[13] = 0x80000000;
    block_[15] = 52 * 8;
}

uint32_t dateWord(const SeedPoint& p) {
    return bcd(p.year) << 24 | bcd(p.month) << 16 | bcd(p.day) << 8 | (static_cast<uint32_t>(p.weekday) & 0xFF);
}

uint32_t timeWord(const SeedPoint& p, bool noPmBit) {
    uint32_t hourByte = bcd(p.hour);
    // Hour 15 is 0x15 in BCD and becomes 0x55 with the afternoon flag.
    if (p.hour >= 12 && !noPmBit) hourByte = (hourByte + 0x40) & 0xFF;
    return hourByte << 24 | bcd(p.minute) << 16 | bcd(p.second) << 8;
}

void SeedMessage::setPoint(const SeedPoint& p) {
    block_[8] = dateWord(p);
    block_[9] = timeWord(p, noPmBit_);
    block_[12] = keyWord(p.key);
}

Sha1Block SeedMessage::blockFor(uint32_t timer0) const {
    Sha1Block b = block_;
    b[5] = timer0Word(timer0);
    return b;
}

void makeInitialSeeds(const SeedMessage& message, uint32_t timer0First, std::size_t count, uint64_t* out) {
    // The kernels take lanes; one key combination's lanes share words 9 and 12.
    constexpr std::size_t kChunk = 64;
    std::array<uint32_t, kChunk> word5, word9, word12;
    word9.fill(message.base()[9]);
    word12.fill(message.base()[12]);
    const MessageLanes lanes{word5.data(), word9.data(), word12.data()};
    const Sha1Kernel& kernel = activeSha1Kernel();
    for (std::size_t done = 0; done < count; done += kChunk) {
        const std::size_t n = std::min(kChunk, count - done);
        // timer0Word keeps 16 bits, so a run that reaches 0xFFFF continues at 0.
        for (std::size_t i = 0; i < n; ++i) word5[i] = message.timer0Word(timer0First + static_cast<uint32_t>(done + i));
        kernel.seeds(message.base(), lanes, n, out + done);
    }
}

void makeInitialSeeds(const SeedMessage& message, const MessageLanes& lanes, std::size_t count, uint64_t* out) {
    activeSha1Kernel().seeds(message.base(), lanes, count, out);
}

}  // namespace tarn
