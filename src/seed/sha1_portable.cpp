/*
 * Hashes one block per message in plain C++ and makes a seed from the first two digest words. The
 * seed loop patches three words of its own copy of the base block and calls the compression, which
 * starts from the fixed SHA-1 state each time. Nothing here adds padding or a length, so the base
 * must already hold them.
 */
#include "seed/sha1.hpp"

#include "seed/message.hpp"
#include "seed/sha1_kernels.hpp"

namespace tarn {
namespace {

// n must stay within 1 to 31, since a shift by 32 is undefined; the calls here pass 1, 5 and 30.
constexpr uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

Sha1Digest sha1CompressPortable(const Sha1Block& block) {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) w[t] = block[t];
    for (int t = 16; t < 80; ++t) w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    uint32_t a = 0x67452301, b = 0xEFCDAB89, c = 0x98BADCFE, d = 0x10325476, e = 0xC3D2E1F0;
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        uint32_t temp = rotl(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = temp;
    }
    return {0x67452301 + a, 0xEFCDAB89 + b, 0x98BADCFE + c, 0x10325476 + d, 0xC3D2E1F0 + e};
}

void sha1SeedsPortable(const Sha1Block& base, const MessageLanes& lanes, std::size_t count, uint64_t* out) {
    Sha1Block block = base;
    for (std::size_t i = 0; i < count; ++i) {
        // All three varying words are overwritten on each pass, so nothing carries over from the
        // message before.
        block[5] = lanes.word5[i];
        block[9] = lanes.word9[i];
        block[12] = lanes.word12[i];
        const Sha1Digest d = sha1CompressPortable(block);
        out[i] = initialSeedFromDigest(d[0], d[1]);
    }
}

}  // namespace tarn
