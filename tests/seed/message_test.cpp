/*
 * Turns a request, a point in time with its keys, and a Timer0 value into the single SHA-1 block
 * that is hashed to a seed, and compares words of it with fixed values. One worked request and
 * point serve as the base, and later tests vary an input and look at the word it lands in. Where
 * the rule under test belongs to the raw arguments, only the decoded field is copied into the
 * worked request, so the other words keep their known values.
 */
#include <gtest/gtest.h>

#include "search/request.hpp"
#include "search/request_decode.hpp"
#include "seed/message.hpp"
#include "seed/sha1.hpp"
#include "support/initial_seed.hpp"

namespace tarn {
namespace {

SearchRequest workedRequest() {
    SearchRequest r;  // the first built-in prefix set, as prefixKind 0 decodes
    r.message.word5High = 0x0060;
    r.message.word6 = 0x00001234;
    r.message.word7 = 0x56789ABC;
    return r;
}

SeedPoint workedPoint() { return SeedPoint{13, 1, 2, 3, 15, 4, 5, 1023}; }

// The point goes in before blockFor, which is given nothing but Timer0; date, time and keys must
// already be in the message by then.
Sha1Block blockOf(const SearchRequest& r, const SeedPoint& p, uint32_t timer0) {
    SeedMessage m(r.message);
    m.setPoint(p);
    return m.blockFor(timer0);
}

TEST(SeedMessage, WorkedExampleWordByWord) {
    // Word 5 is 0x00600C79, word5High above Timer0, with its bytes reversed, while words 6 and 7
    // go in as they are. Word 13 is the end marker, and 0x1A0 is the length in bits of the 13
    // words before it.
    const Sha1Block expected = {0xDCA80902, 0xC99A0302, 0xB0F91F02, 0x04FA1F02, 0x04FA1F02, 0x790C6000,
                                0x00001234, 0x56789ABC, 0x13010203, 0x55040500, 0,          0,
                                0xFF2F0000, 0x80000000, 0,          0x000001A0};
    EXPECT_EQ(blockOf(workedRequest(), workedPoint(), 0x0C79), expected);
}

TEST(SeedMessage, WorkedExampleDigestAndSeed) {
    const Sha1Digest d = sha1CompressPortable(blockOf(workedRequest(), workedPoint(), 0x0C79));
    EXPECT_EQ(d, (Sha1Digest{0xAD780195, 0x633DEF22, 0xE3A6AA00, 0x6FD3619A, 0xC81F2D2E}));
    EXPECT_EQ(initialSeedFromDigest(d[0], d[1]), 0x6B65C03BDC0AD004ULL);
    EXPECT_EQ(testing::makeInitialSeed(workedRequest(), workedPoint(), 0x0C79), 0x6B65C03BDC0AD004ULL);
}

TEST(SeedMessage, PrefixWordsByKind) {
    struct Case {
        int32_t kind;
        std::array<uint32_t, 5> values;  // before byte reversal
    };
    const std::array<uint32_t, 5> explicitWords = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00, 0x01020304};
    // The base is followed by base + 0xFC twice and base + 0x148 twice, modulo 2^32: 0xFFFFFF50 +
    // 0xFC wraps to 0x4C. Kinds 3 and 4 show the same spacing from their own bases.
    const std::array<uint32_t, 5> fromBase = {0xFFFFFF50, 0x0000004C, 0x0000004C, 0x00000098, 0x00000098};
    const Case cases[] = {
        {0, {0x0209A8DC, 0x02039AC9, 0x021FF9B0, 0x021FFA04, 0x021FFA04}},
        {1, {0x0209A8FC, 0x02039AF5, 0x021FF9D0, 0x021FFA24, 0x021FFA24}},
        {2, explicitWords},
        {-1, explicitWords},
        {INT32_MIN, explicitWords},
        {3, {0x02215F10, 0x0221600C, 0x0221600C, 0x02216058, 0x02216058}},
        {4, {0x02215F30, 0x0221602C, 0x0221602C, 0x02216078, 0x02216078}},
        {5, fromBase},
        {1000, fromBase},
    };
    std::array<int32_t, 5> words;
    for (int i = 0; i < 5; ++i) words[i] = static_cast<int32_t>(explicitWords[i]);
    for (const Case& c : cases) {
        RawArguments raw{};
        raw.prefixKind = c.kind;
        raw.prefixBase = static_cast<int32_t>(0xFFFFFF50);
        raw.prefixWords = words.data();
        SearchRequest r = workedRequest();
        r.message.prefix = decodeRequest(raw).message.prefix;
        const Sha1Block b = blockOf(r, workedPoint(), 0);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(b[i], swap32(c.values[i])) << "kind " << c.kind << " word " << i;
    }
}

TEST(SeedMessage, HourByteCarriesTheAfternoonFlagUnlessNoPmBit) {
    struct Case {
        int32_t hour, noPmBit;
        uint32_t hourByte;
    };
    // The hour is written in decimal digits and 0x40 is added from 12 on, so 23 gives 0x23 + 0x40
    // = 0x63. The flag 0x100 counts as unset because its low byte is zero.
    const Case cases[] = {{11, 0, 0x11}, {12, 0, 0x52}, {23, 0, 0x63}, {0, 0, 0x00},
                          {12, 1, 0x12}, {23, 1, 0x23}, {23, 0x100, 0x63}, {23, 0x7F, 0x23}};
    for (const Case& c : cases) {
        RawArguments raw{};
        raw.noPmBit = c.noPmBit;
        SearchRequest r = workedRequest();
        r.message.noPmBit = decodeRequest(raw).message.noPmBit;
        SeedPoint p = workedPoint();
        p.hour = c.hour;
        EXPECT_EQ(blockOf(r, p, 0)[9] >> 24, c.hourByte) << "hour " << c.hour << " noPmBit " << c.noPmBit;
    }
}

TEST(SeedMessage, KeyDateAndTimer0Words) {
    SeedPoint p = workedPoint();
    // The word is 0x2C00 + key with its bytes reversed: 0x2FE gives 0x2EFE, stored as 0xFE2E0000.
    const struct {
        uint32_t key, word;
    } keys[] = {{1023, 0xFF2F0000}, {0, 0x002C0000}, {0x2FE, 0xFE2E0000}};
    for (const auto& k : keys) {
        p.key = k.key;
        EXPECT_EQ(blockOf(workedRequest(), p, 0)[12], k.word) << k.key;
    }
    const SeedPoint lastDay{99, 12, 31, 4, 0, 0, 0, 1023};
    EXPECT_EQ(blockOf(workedRequest(), lastDay, 0)[8], 0x99123104u);

    // Only the low half of word5High reaches word 5.
    RawArguments raw{};
    raw.word5High = 0x12340060;
    SearchRequest wide = workedRequest();
    wide.message.word5High = decodeRequest(raw).message.word5High;
    EXPECT_EQ(blockOf(wide, workedPoint(), 0x0C79), blockOf(workedRequest(), workedPoint(), 0x0C79));
}

}  // namespace
}  // namespace tarn
