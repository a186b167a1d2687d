/*
 * Translates the column names and cells of a result by searching small constant tables. A column's
 * name gives its cell kind, and that kind selects how a cell is translated, so cells need no
 * column lookup of their own. Text that no table knows comes back as given, padding included.
 */
#include "engine/english_names.hpp"

#include <array>
#include <utility>

#include "common/game_names.hpp"

namespace tarn_engine {
namespace {

using Names = std::pair<std::string_view, std::string_view>;

// Every column name of the result headers, Japanese and English; the table
// of docs/requests.md.
constexpr std::array<Names, 22> kColumns = {{
    {"年", "year"},
    {"月", "month"},
    {"日", "day"},
    {"時", "hour"},
    {"分", "minute"},
    {"秒", "second"},
    {"消費数", "iv_frame"},
    {"個体値乱数消費", "iv_frame"},
    {"性格値乱数消費", "position"},
    {"性格値乱数消費下限", "first_position"},
    {"上限", "last_position"},
    {"性格", "nature"},
    {"めざパ", "hidden_power"},
    {"威力", "power"},
    {"初期seed", "seed"},
    {"乱数値", "word"},
    {"性格値", "personality"},
    {"遺伝1", "inherited1"},
    {"遺伝2", "inherited2"},
    {"遺伝3", "inherited3"},
    {"性別", "gender"},
    {"特性", "ability"},
}};
constexpr Names kKeyColumn{"キー入力", "keys"};

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

// A name as the lines may print it, padded with ideographic spaces.
std::string_view withoutPadding(std::string_view cell) {
    // The size test must come first, as the subtraction would wrap on a cell shorter than three
    // bytes.
    while (cell.size() >= kIdeographicSpace.size() &&
           cell.substr(cell.size() - kIdeographicSpace.size()) == kIdeographicSpace)
        cell.remove_suffix(kIdeographicSpace.size());
    return cell;
}

template <std::size_t N>
std::string englishName(const std::array<tarn_tools::GameName, N>& names, std::string_view cell) {
    const std::string_view name = withoutPadding(cell);
    for (const auto& n : names)
        if (n.japanese == name) return std::string(n.english);
    return std::string(cell);
}

}  // namespace

std::string_view englishColumn(std::string_view column) {
    // Two Japanese names share iv_frame, so the table cannot simply be read backwards.
    for (const auto& [japanese, english] : kColumns)
        if (column == japanese) return english;
    if (column == kKeyColumn.first) return kKeyColumn.second;
    // This is the caller's own view and lives no longer than the text behind it, unlike the
    // literals returned above.
    return column;
}

CellKind cellKindOf(std::string_view column) {
    // Translating first lets the English comparisons serve both languages: 性格 becomes nature, and
    // nature passes through.
    const std::string_view english = englishColumn(column);
    if (english == "nature") return CellKind::Nature;
    if (english == "hidden_power") return CellKind::Type;
    // Nine letters, so that inherited1 to inherited3 all match.
    if (english.substr(0, 9) == "inherited") return CellKind::Inherited;
    return CellKind::Plain;
}

std::string englishCell(CellKind kind, std::string_view cell) {
    switch (kind) {
        case CellKind::Plain: break;
        case CellKind::Nature: return englishName(tarn_tools::kNatureNames, cell);
        case CellKind::Type: return englishName(tarn_tools::kTypeNames, cell);
        case CellKind::Inherited: {
            // "H-先": the value, then the first (先) or second (後) parent.
            const std::size_t dash = cell.find('-');
            if (dash == std::string_view::npos) break;
            const std::string_view parent = cell.substr(dash + 1);
            // In "H-先" the dash is at 1, so the two bytes "H-" are kept and "first" is added. The
            // parent is compared whole, so padding after it would leave the cell untranslated.
            if (parent == "先") return std::string(cell.substr(0, dash + 1)) + "first";
            if (parent == "後") return std::string(cell.substr(0, dash + 1)) + "second";
            break;
        }
    }
    return std::string(cell);
}

}  // namespace tarn_engine
