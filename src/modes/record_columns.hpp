// The columns every mode's record line shares: the point and Timer0 value
// that start it and the initial seed.
#pragma once

#include <cstdint>

#include "search/line_store.hpp"
#include "seed/message.hpp"

namespace tarn {

// "year,month,day,hour,minute,second,timer0": decimal, Timer0 in lower-case
// hexadecimal without leading zeros. Starts the line afresh.
inline LineBuilder& startPointColumns(LineBuilder& line, const SeedPoint& p, int32_t timer0) {
    line.clear().appendDecimal(p.year).appendChar(',').appendDecimal(p.month).appendChar(',').appendDecimal(p.day);
    line.appendChar(',').appendDecimal(p.hour).appendChar(',').appendDecimal(p.minute).appendChar(',');
    return line.appendDecimal(p.second).appendChar(',').appendHex(static_cast<uint32_t>(timer0));
}

// The initial seed as two eight-digit upper-case hexadecimal halves, upper first.
inline LineBuilder& appendSeedColumn(LineBuilder& line, uint64_t seed) {
    return line.appendHex8(static_cast<uint32_t>(seed >> 32)).appendHex8(static_cast<uint32_t>(seed));
}

}  // namespace tarn
