/*
 * Checks the text layer under the search lines: a LineBuilder that assembles one line, and a
 * LineStore that gathers finished lines. Every builder append returns the builder, so calls chain,
 * and clear() restarts it so that one object serves several checks. Number output is compared with
 * snprintf rather than fixed strings. The other tests pin the length bound, the key suffix bytes,
 * and the store's growth and reuse.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "search/line_store.hpp"

namespace tarn {
namespace {

// The number appends give printf's bytes (the formats the record lines
// were first written with) over the edges of each type and random values.
TEST(LineBuilder, NumbersAreWrittenAsPrintfWritesThem) {
    std::mt19937_64 rng(7);
    std::vector<uint64_t> values{0, 1, 9, 10, 15, 16, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x0000000100000000, ~0ull};
    // The random shift of 0 to 63 bits spreads the values over all widths. Unshifted 64-bit draws
    // would almost all be near full width and leave short numbers untested.
    for (int i = 0; i < 2000; ++i) values.push_back(rng() >> (rng() % 64));
    char expected[64];
    for (const uint64_t v : values) {
        // The 32-bit appends see only the low half: 0x100000000 is 4294967296 as a 64-bit decimal
        // but 0 here, and 0x80000000 becomes -2147483648 as int32_t.
        const auto word = static_cast<uint32_t>(v);
        const auto signedValue = static_cast<int64_t>(v);
        LineBuilder line;
        std::snprintf(expected, sizeof expected, "%" PRId64, signedValue);
        EXPECT_EQ(line.clear().appendDecimal(signedValue).text(), expected);
        std::snprintf(expected, sizeof expected, "%d", static_cast<int32_t>(word));
        EXPECT_EQ(line.clear().appendDecimal(static_cast<int32_t>(word)).text(), expected);
        std::snprintf(expected, sizeof expected, "%x", word);
        EXPECT_EQ(line.clear().appendHex(word).text(), expected);
        std::snprintf(expected, sizeof expected, "%08X", word);
        EXPECT_EQ(line.clear().appendHex8(word).text(), expected);
    }
}

TEST(LineBuilder, EveryAppendIsBoundedTo1023Bytes) {
    LineBuilder line;
    const std::string long900(900, 'a');
    // The first append leaves room for 123 of the second's 900 bytes; the rest is dropped without
    // an error.
    line.appendText(long900).appendText(long900);
    EXPECT_EQ(line.text().size(), kLineBound - 1);
    appendKeySuffix(line, 0);
    line.appendDecimal(-123456789).appendHex(0xABCDEF).appendHex8(0x1234).appendChar(',');
    EXPECT_EQ(line.text().size(), kLineBound - 1);
    // Near the bound a number keeps the digits that fit.
    line.clear().appendText(std::string(kLineBound - 4, 'b')).appendDecimal(-12345);
    // 1020 letters leave three bytes, so -12345 is cut after its sign and two digits.
    EXPECT_EQ(line.text().substr(kLineBound - 4), "-12");
    EXPECT_EQ(line.clear().appendDecimal(-1).appendChar(',').appendHex(0xABC).text(), "-1,abc");
}

TEST(KeySuffix, BytesOfEachCombination) {
    struct Case {
        uint32_t key;
        std::string bytes;
    };
    // A clear bit means a held key: 1014 is 1023 - 9, so bits 0 and 3 are clear and A and St are
    // written. Names follow bit order, and an arrow takes two bytes.
    const Case cases[] = {
        {1023, ","},
        {1022, ",A"},
        {1014, ",ASt"},
        {975, ",\x81\xA8\x81\xA9"},
        {958, ",A\x81\xAA"},
        {243, ",SeStRL"},
        {0, ",ABSeSt\x81\xA8\x81\xA9\x81\xAA\x81\xABRL"},
    };
    for (const Case& c : cases) {
        LineBuilder line;
        line.appendText("x");
        appendKeySuffix(line, c.key);
        EXPECT_EQ(line.text(), "x" + c.bytes) << c.key;
    }
}

TEST(LineStore, KeepsEveryLineInOrderAndEmptiesForTheNextCombination) {
    LineStore store;
    // Far less room than the 5000 pushes need, so the store has to grow while keeping earlier
    // lines intact.
    store.reserve(2);
    for (int i = 0; i < 5000; ++i) store.push(std::to_string(i));
    ASSERT_EQ(store.size(), 5000u);
    EXPECT_EQ(store.line(0), "0");
    EXPECT_EQ(store.line(4999), "4999");
    store.clear();
    EXPECT_EQ(store.size(), 0u);
    store.push("x");
    // An empty line still counts as a line, and nothing of the earlier "0" and "1" may show
    // through after clear().
    store.push("");
    ASSERT_EQ(store.size(), 2u);
    EXPECT_EQ(store.line(0), "x");
    EXPECT_EQ(store.line(1), "");
}

}  // namespace
}  // namespace tarn
