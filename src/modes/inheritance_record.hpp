// The tail of an InheritanceSearch record line: the position, the three
// picks in the order drawn, the gender byte and the ability slot.
#pragma once

#include <cstdint>

#include "modes/inheritance_rules.hpp"
#include "search/line_store.hpp"

namespace tarn {

// Appends "p,X-m,X-m,X-m,gender,ability", for instance "7,H-先,S-後,B-先,200,2":
// X the stat letter, m "先" for the first parent or "後" for the second.
inline void appendHitColumns(LineBuilder& line, int64_t p, const InheritanceHit& hit) {
    static constexpr const char* kStatLetter[6] = {"H", "A", "B", "C", "D", "S"};
    static constexpr const char* kParentMark[2] = {"\x90\xE6", "\x8C\xE3"};  // 先, 後
    line.appendDecimal(p).appendChar(',');
    for (const InheritancePick& pick : hit.picks.picks) {
        line.appendText(kStatLetter[pick.stat]);
        line.appendText("-");
        line.appendText(kParentMark[pick.parent]);
        line.appendText(",");
    }
    line.appendDecimal(hit.gender).appendChar(',').appendDecimal(hit.ability);
}

}  // namespace tarn
