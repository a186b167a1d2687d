// The columns of an IV frame that passed, as the individual-value searches
// write them: the point, the frame, its six values, the hidden power and the
// initial seed. IvSearch writes them as its whole line; the personality
// listing follows them with the columns of each listed position.
#pragma once

#include "modes/iv_filter.hpp"
#include "modes/record_columns.hpp"
#include "search/mode_filter.hpp"
#include "seed/names.hpp"

namespace tarn {

inline void formatIvFrameLine(LineBuilder& line, const SeedView& s, int d, const IvSet& iv, const IvVerdict& v) {
    startPointColumns(line, s.point, s.timer0).appendChar(',').appendDecimal(d);
    for (int i = 0; i < 6; ++i) line.appendChar(',').appendDecimal(iv[i]);
    line.appendChar(',').appendText(typeNameText(v.type)).appendChar(',').appendDecimal(v.power).appendChar(',');
    appendSeedColumn(line, s.seed);
}

}  // namespace tarn
