// The messages of a key search as rows of schedule words made ahead.
//
// SHA-1 expands a block's 16 words into 80 by XORs and rotations alone, so
// the expansion of two blocks' XOR is the XOR of their expansions. Within a
// key search's day the messages differ in word 9 (the time) from second to
// second, and within a second in words 5 (Timer0) and 12 (the keys) from
// point to point, the same at the same point of every second. A point table
// holds, for each point of a second, the expansion of words 5 and 12 alone,
// made once per search; a second row holds the expansion of the rest of the
// block, made once a second. A kernel then takes each schedule word as the
// XOR of the two, where making it from the words before takes three
// instructions on the vector pipes that the rounds want.
#pragma once

#include <cstddef>
#include <cstdint>

#include "seed/sha1.hpp"

namespace tarn {

// A row kernel's runs of points start at multiples of its alignment within
// a point table; every alignment divides this.
inline constexpr std::size_t kSha1RowRunAlignmentAtMost = 16;

// Memory for point tables and second rows: the kernels' layouts want
// 64-byte alignment, which an array of these gives.
struct alignas(64) Sha1RowChunk {
    unsigned char bytes[64];
};

// A kernel's row form. The layout of its tables and rows is its own; the
// caller allocates them with the sizes it gives.
struct Sha1RowKernel {
    const char* name;
    std::size_t runAlignment;
    // Chunks of the table of `points` points, and of a second row.
    std::size_t (*pointTableChunks)(std::size_t points);
    std::size_t secondRowChunks;
    // Point i of the table is the message with words 5 and 12 word5[i] and
    // word12[i] (and the base block's other words 4 to 7 and 13 to 15).
    void (*pointTable)(const Sha1Block& base, const uint32_t* word5, const uint32_t* word12, std::size_t points,
                       Sha1RowChunk* table);
    // The second row of the base block with `word9` as word 9 (and words 5
    // and 12, which the points give, zero).
    void (*secondRow)(const Sha1Block& base, uint32_t word9, Sha1RowChunk* row);
    // The seeds of points [first, first + count) of the table in one second:
    // `first` a multiple of runAlignment, the run within the table.
    void (*seeds)(const Sha1Block& base, const Sha1RowChunk* second, const Sha1RowChunk* table, std::size_t first,
                  std::size_t count, uint64_t* out);
};

// The lane kernels' second row: word 9, then words 16 to 79 of the
// expansion of the block with words 5 and 12 zero, as 32-bit words for
// broadcasting.
inline constexpr std::size_t kSha1LaneSecondRowChunks = (65 * sizeof(uint32_t) + sizeof(Sha1RowChunk) - 1) / sizeof(Sha1RowChunk);
void sha1LaneSecondRow(const Sha1Block& base, uint32_t word9, Sha1RowChunk* row);

}  // namespace tarn
