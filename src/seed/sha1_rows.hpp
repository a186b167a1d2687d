// The messages of a key search as rows of schedule words made ahead.
//
// SHA-1 expands a block's 16 words into 80 by XORs and rotations alone, so
// the expansion of two blocks' XOR is the XOR of their expansions. Within a
// key search's day the messages differ in word 9 (the time) from second to
// second, and within a second in words 5 (Timer0) and 12 (the keys) from
// point to point, the same at the same point of every second. A point row
// holds the expansion of words 5 and 12 alone, made once per search for
// each point of a second; a second row holds the expansion of the rest of
// the block, made once a second. A kernel then gets each group of four
// schedule words as the XOR of two loads, where making it from the words
// before takes the SHA extensions three instructions on the vector pipes
// that the rounds want.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarn {

// Words 4g to 4g + 3 of a block or an expansion, word 4g + j at index 3 - j:
// the order of the SHA extensions' registers, so a group is one load.
struct alignas(16) Sha1Group {
    std::array<uint32_t, 4> words;
};

// Groups 1 and 3 of the message (words 4 to 7 with word 5, 12 to 15 with
// word 12), then groups 4 to 19 of the expansion of a block that holds
// words 5 and 12 alone.
struct Sha1PointRow {
    Sha1Group words4to7, words12to15;
    std::array<Sha1Group, 16> expansion;
};

// Group 2 of the message (words 8 to 11 with word 9), then groups 4 to 19 of
// the expansion of the block with words 5 and 12 zero.
struct Sha1SecondRow {
    Sha1Group words8to11;
    std::array<Sha1Group, 16> expansion;
};

}  // namespace tarn
