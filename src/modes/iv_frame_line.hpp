// The columns of an IV frame that passed, as the individual-value searches
// write them: the point, the frame, its six values, the hidden power and the
// initial seed. IvSearch writes them as its whole line; the personality
// listing follows them with the columns of each listed position.
#pragma once

#include "modes/iv_filter.hpp"
#include "search/mode_filter.hpp"
#include "seed/names.hpp"

namespace tarn {

inline void formatIvFrameLine(LineBuilder& line, const SeedView& s, int d, const IvSet& iv, const IvVerdict& v) {
    const SeedPoint& p = s.point;
    line.format("%d,%d,%d,%d,%d,%d,%x,%d,%d,%d,%d,%d,%d,%d,%s,%d,%08X%08X", p.year, p.month, p.day, p.hour, p.minute,
                p.second, static_cast<unsigned>(s.timer0), d, iv[0], iv[1], iv[2], iv[3], iv[4], iv[5],
                typeNameText(v.type), v.power, s.seedHigh(), s.seedLow());
}

}  // namespace tarn
