#include "seed/message.hpp"

#include "search/request.hpp"
#include "seed/lcg.hpp"
#include "seed/sha1_dispatch.hpp"

namespace tarn {
namespace {

using Prefix = std::array<uint32_t, 5>;

Prefix derivedPrefix(uint32_t base) { return {base, base + 0xFC, base + 0xFC, base + 0x148, base + 0x148}; }

Prefix prefixValues(const SearchRequest& r) {
    const int32_t kind = r.prefixKind;
    if (kind == 0) return {0x0209A8DC, 0x02039AC9, 0x021FF9B0, 0x021FFA04, 0x021FFA04};
    if (kind == 1) return {0x0209A8FC, 0x02039AF5, 0x021FF9D0, 0x021FFA24, 0x021FFA24};
    if (kind == 3) return derivedPrefix(0x02215F10);
    if (kind == 4) return derivedPrefix(0x02215F30);
    if (kind >= 5) return derivedPrefix(static_cast<uint32_t>(r.prefixBase));
    Prefix p;  // 2 and every negative kind
    for (int i = 0; i < 5; ++i) p[i] = static_cast<uint32_t>(r.prefixWords[i]);
    return p;
}

}  // namespace

SeedMessage::SeedMessage(const SearchRequest& r) {
    const Prefix prefix = prefixValues(r);
    for (int i = 0; i < 5; ++i) block_[i] = swap32(prefix[i]);
    word5High_ = (static_cast<uint32_t>(r.word5High) & 0xFFFF) << 16;
    block_[5] = timer0Word(0);
    block_[6] = static_cast<uint32_t>(r.messageWord6);
    block_[7] = static_cast<uint32_t>(r.messageWord7);
    block_[13] = 0x80000000;
    block_[15] = 52 * 8;
}

void SeedMessage::setPoint(const SeedPoint& p, bool noPmBit) {
    block_[8] = bcd(p.year) << 24 | bcd(p.month) << 16 | bcd(p.day) << 8 | (static_cast<uint32_t>(p.weekday) & 0xFF);
    uint32_t hourByte = bcd(p.hour);
    if (p.hour >= 12 && !noPmBit) hourByte = (hourByte + 0x40) & 0xFF;
    block_[9] = hourByte << 24 | bcd(p.minute) << 16 | bcd(p.second) << 8;
    block_[12] = swap32((p.key & 0x3FF) ^ 0x2C00);
}

Sha1Block SeedMessage::blockFor(uint32_t timer0) const {
    Sha1Block b = block_;
    b[5] = timer0Word(timer0);
    return b;
}

uint64_t initialSeedFromDigest(uint32_t h0, uint32_t h1) {
    const uint64_t digestSeed = static_cast<uint64_t>(swap32(h1)) << 32 | swap32(h0);
    return lcgStep(digestSeed);
}

void makeInitialSeeds(const SeedMessage& message, uint32_t timer0First, std::size_t count, uint64_t* out) {
    activeSha1Kernel().seeds(message, timer0First, count, out);
}

uint64_t makeInitialSeed(const SearchRequest& request, const SeedPoint& point, uint32_t timer0) {
    SeedMessage message(request);
    message.setPoint(point, (request.noPmBit & 0xFF) != 0);
    const Sha1Digest d = sha1CompressPortable(message.blockFor(timer0));
    return initialSeedFromDigest(d[0], d[1]);
}

}  // namespace tarn
