// The names of the 25 natures and the 16 hidden-power types as a person
// reads them: the Japanese names the result lines print (UTF-8, trailing
// ideographic spaces left out) and their English names, by index.
#pragma once

#include <array>
#include <string_view>

namespace tarn_tools {

struct GameName {
    std::string_view japanese;
    std::string_view english;
};

inline constexpr std::array<GameName, 25> kNatureNames = {{
    {"がんばりや", "Hardy"},   {"さみしがり", "Lonely"},   {"ゆうかん", "Brave"},   {"いじっぱり", "Adamant"},
    {"やんちゃ", "Naughty"},   {"ずぶとい", "Bold"},       {"すなお", "Docile"},    {"のんき", "Relaxed"},
    {"わんぱく", "Impish"},    {"のうてんき", "Lax"},      {"おくびょう", "Timid"}, {"せっかち", "Hasty"},
    {"まじめ", "Serious"},     {"ようき", "Jolly"},        {"むじゃき", "Naive"},   {"ひかえめ", "Modest"},
    {"おっとり", "Mild"},      {"れいせい", "Quiet"},      {"てれや", "Bashful"},   {"うっかりや", "Rash"},
    {"おだやか", "Calm"},      {"おとなしい", "Gentle"},   {"なまいき", "Sassy"},   {"しんちょう", "Careful"},
    {"きまぐれ", "Quirky"},
}};

inline constexpr std::array<GameName, 16> kTypeNames = {{
    {"かくとう", "Fighting"}, {"ひこう", "Flying"}, {"どく", "Poison"},     {"じめん", "Ground"},
    {"いわ", "Rock"},         {"むし", "Bug"},      {"ゴースト", "Ghost"},  {"はがね", "Steel"},
    {"ほのお", "Fire"},       {"みず", "Water"},    {"くさ", "Grass"},      {"でんき", "Electric"},
    {"エスパー", "Psychic"},  {"こおり", "Ice"},    {"ドラゴン", "Dragon"}, {"あく", "Dark"},
}};

}  // namespace tarn_tools
