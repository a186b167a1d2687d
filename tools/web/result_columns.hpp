// The columns of a result file as the results table shows them: the
// Japanese name of the header, an English name, and how a field is read
// for sorting and filtering.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn_web {

enum class ColumnKind {
    Number,  // decimal
    Hex,     // hexadecimal digits (Timer0, seeds, words)
    Text,    // names: compared as text
};

// The column of the held keys, counted per combination for its plot.
inline constexpr std::string_view kKeysColumn = "キー入力";

struct ResultColumn {
    std::string japanese, english;
    // Cells in English (natures, types, parents) on an English page.
    std::string englishCell(const std::string& cell) const;
    ColumnKind kind = ColumnKind::Number;
    bool distribution = false;  // a value column whose counts are worth a plot
};

// The columns of a header line (decoded to UTF-8), with the English names of
// `tarn show --english`. Unknown names keep their own name and are read as
// numbers.
std::vector<ResultColumn> resultColumns(const std::vector<std::string>& header);

// A field as a sort key; nullopt when it is not of its column's kind.
std::optional<uint64_t> numericKey(ColumnKind kind, std::string_view field);

}  // namespace tarn_web
