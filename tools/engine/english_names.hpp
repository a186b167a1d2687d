// A result file in English: its column names, and the nature, type and
// parent names of its cells. The Japanese names are the UTF-8 forms of what
// the header and the lines hold.
#pragma once

#include <string>
#include <string_view>

namespace tarn_engine {

// The English name of a column (the name itself when it is already English
// or has no other name, as Timer0 and H to S).
std::string_view englishColumn(std::string_view column);

// What the cells of a column hold, from its name in either language.
enum class CellKind { Plain, Nature, Type, Inherited };
CellKind cellKindOf(std::string_view column);

// The cell in English: a nature or type name by its English name, an
// inherited pick "H-先" as "H-first"; anything else unchanged.
std::string englishCell(CellKind kind, std::string_view cell);

}  // namespace tarn_engine
