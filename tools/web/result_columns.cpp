#include "web/result_columns.hpp"

#include <array>
#include <charconv>

namespace tarn_web {
namespace {

struct KnownColumn {
    std::string_view japanese, english;
    ColumnKind kind;
    bool distribution;
};

constexpr std::array<KnownColumn, 27> kKnown = {{
    {"年", "year", ColumnKind::Number, false},
    {"月", "month", ColumnKind::Number, false},
    {"日", "day", ColumnKind::Number, false},
    {"時", "hour", ColumnKind::Number, false},
    {"分", "minute", ColumnKind::Number, false},
    {"秒", "second", ColumnKind::Number, false},
    {"Timer0", "Timer0", ColumnKind::Hex, false},
    {"消費数", "IV frame", ColumnKind::Number, true},
    {"個体値乱数消費", "IV frame", ColumnKind::Number, true},
    {"性格値乱数消費", "position", ColumnKind::Number, true},
    {"性格値乱数消費下限", "lower position", ColumnKind::Number, true},
    {"上限", "upper position", ColumnKind::Number, true},
    {"H", "H", ColumnKind::Number, true},
    {"A", "A", ColumnKind::Number, true},
    {"B", "B", ColumnKind::Number, true},
    {"C", "C", ColumnKind::Number, true},
    {"D", "D", ColumnKind::Number, true},
    {"S", "S", ColumnKind::Number, true},
    {"めざパ", "hidden power", ColumnKind::Text, true},
    {"威力", "power", ColumnKind::Number, true},
    {"初期seed", "initial seed", ColumnKind::Hex, false},
    {"乱数値", "word", ColumnKind::Hex, false},
    {"性格値", "personality value", ColumnKind::Hex, false},
    {"性格", "nature", ColumnKind::Text, true},
    {"性別", "gender byte", ColumnKind::Number, true},
    {"特性", "ability", ColumnKind::Number, true},
    {"キー入力", "keys", ColumnKind::Text, false},
}};

// 遺伝1 to 遺伝3: the inherited picks.
constexpr std::string_view kInherited = "遺伝";

}  // namespace

std::vector<ResultColumn> resultColumns(const std::vector<std::string>& header) {
    std::vector<ResultColumn> columns;
    for (const auto& name : header) {
        ResultColumn c{name, name, ColumnKind::Number, false};
        bool known = false;
        for (const auto& k : kKnown)
            if (k.japanese == name) {
                c = {name, std::string(k.english), k.kind, k.distribution};
                known = true;
            }
        if (!known && name.rfind(kInherited, 0) == 0)
            c = {name, "inherited " + name.substr(kInherited.size()), ColumnKind::Text, true};
        columns.push_back(std::move(c));
    }
    return columns;
}

std::optional<uint64_t> numericKey(ColumnKind kind, std::string_view field) {
    if (kind == ColumnKind::Text || field.empty()) return std::nullopt;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value,
                                              kind == ColumnKind::Hex ? 16 : 10);
    if (error != std::errc{} || end != field.data() + field.size()) return std::nullopt;
    return value;
}

}  // namespace tarn_web
