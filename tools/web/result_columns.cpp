/*
 * Maps the field names of a result header to columns and turns their cells into sort keys.
 * resultColumns() looks each name up in a fixed table and asks the engine for its English name and
 * for inherited cells; the kind it sets later tells numericKey() how to parse the column's fields.
 * Text has no numeric key, so callers must handle it apart.
 */
#include "web/result_columns.hpp"

#include <array>
#include <charconv>

#include "engine/english_names.hpp"

namespace tarn_web {
namespace {

// How a column is read, by its Japanese name; its English name comes from
// the engine's table of English names.
struct KnownColumn {
    std::string_view japanese;
    ColumnKind kind;
    bool distribution;
};

// The size must equal the number of entries: one too many does not compile, one too few leaves an
// entry with an empty name.
constexpr std::array<KnownColumn, 27> kKnown = {{
    {"年", ColumnKind::Number, false},
    {"月", ColumnKind::Number, false},
    {"日", ColumnKind::Number, false},
    {"時", ColumnKind::Number, false},
    {"分", ColumnKind::Number, false},
    {"秒", ColumnKind::Number, false},
    {"Timer0", ColumnKind::Hex, false},
    {"消費数", ColumnKind::Number, true},
    {"個体値乱数消費", ColumnKind::Number, true},
    {"性格値乱数消費", ColumnKind::Number, true},
    {"性格値乱数消費下限", ColumnKind::Number, true},
    {"上限", ColumnKind::Number, true},
    {"H", ColumnKind::Number, true},
    {"A", ColumnKind::Number, true},
    {"B", ColumnKind::Number, true},
    {"C", ColumnKind::Number, true},
    {"D", ColumnKind::Number, true},
    {"S", ColumnKind::Number, true},
    {"めざパ", ColumnKind::Text, true},
    {"威力", ColumnKind::Number, true},
    {"初期seed", ColumnKind::Hex, false},
    {"乱数値", ColumnKind::Hex, false},
    {"性格値", ColumnKind::Hex, false},
    {"性格", ColumnKind::Text, true},
    {"性別", ColumnKind::Number, true},
    {"特性", ColumnKind::Number, true},
    {"キー入力", ColumnKind::Text, false},
}};

}  // namespace

std::vector<ResultColumn> resultColumns(const std::vector<std::string>& header) {
    std::vector<ResultColumn> columns;
    for (const auto& name : header) {
        ResultColumn c{name, std::string(tarn_engine::englishColumn(name)), ColumnKind::Number, false};
        // Whole names are compared, so 性格値 (Hex) is not taken for 性格 (Text). A name with no match
        // keeps the defaults above.
        for (const auto& k : kKnown)
            if (k.japanese == name) {
                c.kind = k.kind;
                c.distribution = k.distribution;
            }
        // These names are not in kKnown, so without this step they would stay numbers and their
        // text would give no key.
        if (tarn_engine::cellKindOf(name) == tarn_engine::CellKind::Inherited) {  // 遺伝1 to 遺伝3
            c.kind = ColumnKind::Text;
            c.distribution = true;
        }
        columns.push_back(std::move(c));
    }
    return columns;
}

// The lookup goes by the Japanese name, so `japanese` must stay as the header has it on an English
// page too.
std::string ResultColumn::englishCell(const std::string& cell) const {
    return tarn_engine::englishCell(tarn_engine::cellKindOf(japanese), cell);
}

// The whole field must parse: "1F" gives 31 as Hex but nullopt as Number, because parsing stops at
// the F. A sign, a space, a 0x prefix or a value over 64 bits gives nullopt too.
std::optional<uint64_t> numericKey(ColumnKind kind, std::string_view field) {
    if (kind == ColumnKind::Text || field.empty()) return std::nullopt;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value,
                                              kind == ColumnKind::Hex ? 16 : 10);
    if (error != std::errc{} || end != field.data() + field.size()) return std::nullopt;
    return value;
}

}  // namespace tarn_web
