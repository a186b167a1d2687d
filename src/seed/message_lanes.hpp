// The words in which the messages of one batch of seeds differ. Within a day
// only the Timer0 word (5), the time word (9) and the key word (12) change;
// every other word comes from the SeedMessage's base block.
#pragma once

#include <cstdint>

namespace tarn {

// Message i of a batch is the base block with words 5, 9 and 12 replaced by
// word5[i], word9[i] and word12[i]. Each array holds at least `count` words,
// the count the kernel is given; nothing past them is read.
struct MessageLanes {
    const uint32_t* word5;   // SeedMessage::timer0Word
    const uint32_t* word9;   // timeWord
    const uint32_t* word12;  // keyWord
};

}  // namespace tarn
