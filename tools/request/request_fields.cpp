/*
 * Describes the request format as data: kSections says which modes read each section, and kFields
 * gives each field its type, limits, default and help text. The lookup functions search these
 * tables by name, and the RequestField methods build the wording of limits and defaults from a
 * table entry. Messages, documentation and checks can thus draw on one source, and a change to an
 * entry changes the text derived from it. The tables are constant and shared, so the pointers and
 * spans handed out stay valid while the program runs.
 */
#include "request/request_fields.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "common/nearest_name.hpp"
#include "request/request_check.hpp"

namespace tarn_request {
namespace {

using M = RequestMode;
using T = FieldType;


// Joins one bit per mode into a set, so a list such as {Iv, IvPid} becomes two set bits and an
// empty list becomes 0. Being constexpr, it can fill the constant tables below.
constexpr ModeSet modes(std::initializer_list<RequestMode> list) {
    ModeSet s = 0;
    for (RequestMode m : list) s = static_cast<ModeSet>(s | modeBit(m));
    return s;
}

// Mode Iv is the one left out: it works on IV frames, so a position range is neither read nor
// checked for it.
constexpr ModeSet kPositionModes = modes({M::IvPid, M::Window, M::Pattern, M::Shuffle, M::LcgIv, M::Inheritance});

// Each entry holds the section name, the modes that read it, an extra condition in words, and a
// description. The empty name is the top level of the request, where the mode field itself stands.
// The checks in Checker::run() follow the mode sets here, so taking a mode out of a set also turns
// off that section's check for it. Keep the array size equal to the number of entries: a larger
// size would still compile and add blank sections at the end.
constexpr std::array<RequestSection, 16> kSections = {{
    {"", kEveryMode, "", "the mode"},
    {"dates", kEveryMode, "", "the days searched"},
    {"time", kEveryMode, "", "the times of day searched"},
    {"keys", kEveryMode, "", "the held keys"},
    {"timer0", kEveryMode, "", "the console's Timer0 values"},
    {"message", kEveryMode, "", "the words that describe the console"},
    {"positions", kPositionModes, "", "positions of the linear congruential stream"},
    {"frames", modes({M::Iv, M::IvPid, M::Inheritance}), "", "IV frames of the MT19937 stream"},
    {"ivs", modes({M::Iv, M::IvPid, M::LcgIv, M::Inheritance}), "", "the individual values wanted"},
    {"rare", modes({M::IvPid, M::Inheritance}), "inheritance.rare = true in mode inheritance",
     "identifiers of the rare test"},
    {"iv-pid", modes({M::IvPid}), "", "the personality value of mode iv-pid"},
    {"window", modes({M::Window}), "", "the words of mode window"},
    {"pattern", modes({M::Pattern}), "", "the pattern of mode pattern"},
    {"shuffle", modes({M::Shuffle}), "", "the draws of mode shuffle"},
    {"lcg-iv", modes({M::LcgIv}), "", "the nature and rare test of mode lcg-iv"},
    {"inheritance", modes({M::Inheritance}), "", "the parents and rules of mode inheritance"},
}};

// Messages list the words of this array and the ones below in the order they have here, through
// quotedWords.
constexpr std::array<std::string_view, 6> kPrefixes = {"set-0",           "set-1", "words", "base-0x02215F10",
                                                       "base-0x02215F30", "base"};
constexpr std::array<std::string_view, 5> kThresholds = {"any", "below-5", "below-10", "below-30", "below-60"};
constexpr std::array<std::string_view, 3> kRareTests = {"none", "low-byte-scaled", "word"};
constexpr std::array<std::string_view, 3> kPidRules = {"minus-one", "word", "bit-flip"};
constexpr std::array<std::string_view, 9> kGenders = {"any",  ">=31", ">=64", ">=127", ">=191",
                                                      "<191", "<127", "<64",  "<31"};
// Fields that take a number or a name use this list for the one extra word they accept; rangeText
// puts it in front of the numeric limits.
constexpr std::array<std::string_view, 1> kAny = {"any"};
constexpr std::array<std::string_view, 2> kAnyOrTopBit = {"any", "top-bit"};
constexpr std::array<std::string_view, 2> kAbilityWords = {"any", "threshold"};

// The limits span both ways to write a 32-bit word: -1 and 0xFFFFFFFF are the same bits, and both
// lie inside. int64_t is needed because neither 32-bit type can hold both ends.
constexpr int64_t kWordLowest = INT32_MIN, kWordHighest = UINT32_MAX;

// Every field. Help texts are one line each; docs/requests.md shows them as
// the Meaning column, so they read as a sentence fragment.
const RequestField kFields[] = {
    {"", "mode", T::Choice, "", 0, 0, 0, "\"iv\"", "", "", "the search to run (the name in any case: `\"IV\"` is `\"iv\"`)",
     kRequestModes},

    {"dates", "from", T::Date, "a day", 0, 0, 0, "", "required", "", "first day searched"},
    {"dates", "to", T::Date, "a day", 0, 0, 0, "", "same as from", "", "last day searched, included"},

    {"time", "hours", T::Range, "an hour", 0, 23, 0, "[0, 23]", "", "", "hours searched"},
    {"time", "minutes", T::Range, "a minute", 0, 59, 0, "[0, 59]", "", "", "minutes searched in every hour"},
    {"time", "seconds", T::Range, "a second", 0, 59, 0, "[0, 59]", "", "", "seconds searched in every minute"},

    {"keys", "search", T::Bool, "", 0, 0, 0, "false", "", "",
     "walk the combinations of held keys; `false`: no key is held"},
    {"keys", "allowed", T::KeyList, "", 0, 0, 0, "", "every key", "keys.search = true",
     "the keys that may be held; the others may not"},
    {"keys", "forbidden", T::KeyList, "", 0, 0, 0, "", "none", "keys.search = true",
     "the keys that may not be held; the others may"},
    {"keys", "skip_opposite_directions", T::Bool, "", 0, 0, 0, "true", "", "keys.search = true",
     "also skip every combination that holds Right and Left, or Up and Down, together, or all four of Select, "
     "Start, R and L"},

    {"timer0", "range", T::HexRange, "a Timer0 value", 0, kLastTimer0, 0, "", "required", "",
     "the console's `Timer0` values searched"},
    {"timer0", "min_hits", T::Integer, "a count of Timer0 values", 1, kLastTimer0 + 1, 0, "1", "", "",
     "the lines of one key combination (one second, one set of held keys, every `Timer0` value) are kept only "
     "when at least this many of its `Timer0` values gave a line"},

    {"message", "prefix", T::Choice, "", 0, 0, 0, "\"set-0\"", "", "",
     "the five leading message words: `\"set-0\"`, `\"set-1\"` (two built-in word sets), `\"base-0x02215F10\"`, "
     "`\"base-0x02215F30\"` (derived from these built-in bases), `\"base\"` (derived from `prefix_base`), "
     "`\"words\"` (`prefix_words` as given)",
     kPrefixes},
    {"message", "prefix_words", T::WordArray, "a message word", kWordLowest, kWordHighest, 5, "", "none",
     "message.prefix = \"words\"", "the five words, needed with `prefix = \"words\"`", {},
     " (or its signed value)"},
    {"message", "prefix_base", T::Word, "a message word", kWordLowest, kWordHighest, 0, "", "none",
     "message.prefix = \"base\"",
     "the base b, needed with `prefix = \"base\"`: the words are b, b + 0xFC, b + 0xFC, b + 0x148, b + 0x148", {},
     " (or its signed value)"},
    {"message", "word5_high", T::HexInteger, "an upper half of word 5", 0, 0xFFFF, 0, "0", "", "",
     "upper half of message word 5; `Timer0` is its lower half"},
    {"message", "word6", T::Word, "a message word", kWordLowest, kWordHighest, 0, "0", "", "", "message word 6", {},
     " (or its signed value)"},
    {"message", "word7", T::Word, "a message word", kWordLowest, kWordHighest, 0, "0", "", "", "message word 7", {},
     " (or its signed value)"},
    {"message", "afternoon_flag", T::Bool, "", 0, 0, 0, "true", "", "", "hours 12 to 23 carry the afternoon flag"},

    {"positions", "range", T::Range, "a position", 0, kLastPosition, 0, "", "required", "",
     "positions examined for every seed; each mode says what a position is"},

    {"frames", "range", T::Range, "an IV frame", 0, kLastIvFrame, 0, "[0, 0]", "", "",
     "IV frames examined for every seed", {}, " (617 with shifted_order)"},
    {"frames", "shifted_order", T::Bool, "", 0, 0, 0, "false", "", "",
     "cut the values from the output after the frame on, in the order H, A, B, D, S, C"},

    {"ivs", "H", T::Range, "an individual value", 0, 31, 0, "[0, 31]", "", "",
     "`[least, greatest]` accepted for that value; one number asks for exactly it"},
    {"ivs", "A", T::Range, "an individual value", 0, 31, 0, "[0, 31]", "", "",
     "`[least, greatest]` accepted for that value; one number asks for exactly it"},
    {"ivs", "B", T::Range, "an individual value", 0, 31, 0, "[0, 31]", "", "",
     "`[least, greatest]` accepted for that value; one number asks for exactly it"},
    {"ivs", "C", T::Range, "an individual value", 0, 31, 0, "[0, 31]", "", "",
     "`[least, greatest]` accepted for that value; one number asks for exactly it"},
    {"ivs", "D", T::Range, "an individual value", 0, 31, 0, "[0, 31]", "", "",
     "`[least, greatest]` accepted for that value; one number asks for exactly it"},
    {"ivs", "S", T::Range, "an individual value", 0, 31, 0, "[0, 31]", "", "",
     "`[least, greatest]` accepted for that value; one number asks for exactly it"},
    {"ivs", "hidden_power", T::TypeName, "a hidden-power type", 0, 15, 0, "\"any\"", "", "",
     "wanted hidden-power type: `\"any\"`, a type number or its name", kAny},
    {"ivs", "hidden_power_min", T::Integer, "a hidden-power power", 30, 70, 0, "30", "", "",
     "least hidden-power power accepted"},

    {"rare", "id_a", T::HexInteger, "an identifier", 0, 0xFFFF, 0, "0", "", "", "first identifier"},
    {"rare", "id_b", T::HexInteger, "an identifier", 0, 0xFFFF, 0, "0", "", "", "second identifier"},
    {"iv-pid", "rule", T::Choice, "", 0, 0, 0, "\"minus-one\"", "", "",
     "how v is formed from x: `\"minus-one\"`: v = x − 1 (0 stays 0); `\"word\"`: v = x; `\"bit-flip\"`: bit 16 "
     "of x inverted and bit 31 set to bit 0 of x",
     kPidRules},
    {"iv-pid", "nature", T::NatureName, "a nature", 0, 24, 0, "\"any\"", "", "iv-pid.rule = \"word\" or \"bit-flip\"",
     "with `\"word\"` or `\"bit-flip\"` only: the nature of the next word U(m + 1) must be this one", kAny},
    {"iv-pid", "top_bit_rule", T::Bool, "", 0, 0, 0, "false", "", "",
     "set bit 31 of v to bit 0 of (v XOR `id_a` XOR `id_b`) before the test"},

    {"window", "band", T::NumberOrWord, "a band", 0, 10, 0, "\"any\"", "", "",
     "the band of the third word: 0: 0 %; 1: 1–4; 2: 5–19; 3: 20; 4: 21–24; 5: 25–34; 6: 35–59; 7: 60; 8: "
     "61–64; 9: 65–74; 10: 75–99 percent",
     kAny},
    {"window", "threshold", T::Choice, "", 0, 0, 0, "\"any\"", "", "",
     "the fourth word below 5, 10, 30 or 60 percent", kThresholds},
    {"window", "groups", T::NumberList, "a group", 0, 3, 4, "[0, 1, 2, 3]", "", "",
     "accepted groups of the second word"},

    {"pattern", "variant", T::Integer, "a pattern", 1, 2, 0, "1", "", "", "the pattern"},

    {"shuffle", "wanted", T::NumberList, "a drawn number", 0, 51, 6, "[]", "", "",
     "numbers that must be drawn, in any order; `[]` matches every position"},
    {"shuffle", "run", T::Integer, "a run", 0, kLastPosition, 0, "0", "", "",
     "matching positions that must precede a matching position before it writes a line", {},
     " positions, less than the length of positions.range"},

    {"lcg-iv", "nature_offset", T::Integer, "a nature offset", -kLastPosition, 1 << 20, 0, "0", "", "",
     "distance from p to the nature word; p + `nature_offset` may not fall below 0"},
    {"lcg-iv", "nature", T::NatureName, "a nature", 0, 24, 0, "\"any\"", "", "", "the nature wanted", kAny},
    {"lcg-iv", "rare_test", T::Choice, "", 0, 0, 0, "\"none\"", "", "",
     "the personality value tested: `\"none\"`; `\"low-byte-scaled\"`: U(p + 8) with its low byte replaced by "
     "floor(U(p + 9) × 126 / 2³²); `\"word\"`: U(p + 8)",
     kRareTests},
    {"lcg-iv", "id_a", T::HexInteger, "an identifier", 0, 0xFFFF, 0, "0", "", "lcg-iv.rare_test other than \"none\"",
     "first identifier of that rare test"},
    {"lcg-iv", "id_b", T::HexInteger, "an identifier", 0, 0xFFFF, 0, "0", "", "lcg-iv.rare_test other than \"none\"",
     "second identifier of that rare test"},

    {"inheritance", "first_parent", T::NumberArray, "an individual value", 0, 31, 6, "", "required", "",
     "the first parent's H, A, B, C, D, S"},
    {"inheritance", "second_parent", T::NumberArray, "an individual value", 0, 31, 6, "", "required", "",
     "the second parent's H, A, B, C, D, S"},
    {"inheritance", "nature", T::NatureName, "a nature", 0, 24, 0, "\"any\"", "", "",
     "nature rule: `\"any\"`, `\"top-bit\"`, or the nature of U(p)", kAnyOrTopBit},
    {"inheritance", "ability", T::NumberOrWord, "an ability slot", 1, 2, 0, "\"any\"", "", "",
     "the ability slot wanted, or the threshold test of variant 2", kAbilityWords},
    {"inheritance", "gender", T::Choice, "", 0, 0, 0, "\"any\"", "", "",
     "the gender byte b: at least 31, 64, 127 or 191, or below 191, 127, 64 or 31", kGenders},
    {"inheritance", "variant", T::Integer, "a variant", 1, 2, 0, "1", "", "", "the word layout"},
    {"inheritance", "rare", T::Bool, "", 0, 0, 0, "false", "", "", "also the rare test of `[rare]`"},

};

// The buffer is large enough for any input: "0x", at most 16 digits and the closing null take 19
// of its 24 bytes. A negative value would come out as its 64-bit two's complement, so number()
// does not pass one.
std::string hexText(int64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    return text;
}

// Zero and negative values stay decimal even in a hex field, so a lower limit reads "0" and not
// "0x0".
std::string number(const RequestField& f, int64_t v) { return f.hex() && v > 0 ? hexText(v) : std::to_string(v); }

// "a", "b", "c" for messages and tables.
std::string quotedWords(std::span<const std::string_view> words) {
    // An empty s marks the first word, which gets no comma before it. An empty list gives an empty
    // string.
    std::string s;
    for (std::string_view w : words) s.append(s.empty() ? "\"" : ", \"").append(w).append("\"");
    return s;
}

}  // namespace

// The enum value is used directly as an index, so kRequestModes must list the names in the order
// of the RequestMode enumerators.
std::string_view requestModeName(RequestMode mode) { return kRequestModes[static_cast<std::size_t>(mode)]; }

std::optional<RequestMode> requestModeByName(std::string_view name) {
    // The reverse of requestModeName: the index of the matching name becomes the enum value. The
    // comparison ignores case, so "IV" finds the same mode as "iv"; an unknown name gives nullopt.
    for (std::size_t i = 0; i < kRequestModes.size(); ++i)
        if (tarn_tools::equalIgnoringCase(kRequestModes[i], name)) return static_cast<RequestMode>(i);
    return std::nullopt;
}

std::string_view fieldTypeName(FieldType type) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a field type is added.
    switch (type) {
        case T::Integer: return "integer";
        case T::HexInteger: return "hex integer";
        case T::Word: return "32-bit word";
        case T::Range: return "range";
        case T::HexRange: return "hex range";
        case T::Date: return "date";
        case T::Bool: return "bool";
        case T::Choice: return "choice";
        case T::NumberOrWord: return "integer or word";
        case T::NatureName: return "nature";
        case T::TypeName: return "type";
        case T::KeyList: return "key list";
        case T::NumberList: return "integer list";
        case T::NumberArray: return "integer array";
        case T::WordArray: return "word array";
    }
    // Reached only by a value that no case above handles.
    return "?";
}

std::string RequestField::path() const {
    // The section "time" and the name "hours" give "time.hours"; the top-level field gives plain
    // "mode", without a leading dot.
    return section.empty() ? std::string(name) : std::string(section) + "." + std::string(name);
}

std::string RequestField::unit() const {
    // Drops the article, which is everything up to the first space: "an hour" gives "hour" and "a
    // Timer0 value" gives "Timer0 value". A noun in the table must therefore start with its
    // article, or its first real word is lost. An empty noun gives an empty unit.
    const std::size_t space = noun.find(' ');
    return space == std::string_view::npos ? std::string() : std::string(noun.substr(space + 1));
}

std::string RequestField::rangeText() const {
    // Words are shown from 0 although negative values lie within their limits; the rangeNote of
    // those fields adds that the signed value is accepted as well.
    const int64_t least = type == T::Word || type == T::WordArray ? 0 : lowest;
    // Two neighbouring limits read better with "or": pattern.variant gives "1 or 2", while
    // time.hours gives "0 to 23". The note follows directly, so it has to bring its own leading
    // space, as in "0 to 618 (617 with shifted_order)".
    const std::string span = number(*this, least) + (highest == least + 1 ? " or " : " to ") +
                             number(*this, highest) + std::string(rangeNote);
    // The types with fixed or listed values ignore the span, and their limits in kFields are plain
    // zeros. A new type without a case here is shown as its numeric limits.
    switch (type) {
        // These days match the years 0 to 99 that the date check accepts.
        case T::Date: return "2000-01-01 to 2099-12-31";
        case T::Bool: return "true, false";
        case T::Choice: return quotedWords(words);
        case T::NumberOrWord: return quotedWords(words) + ", " + span;
        case T::NatureName: return quotedWords(words) + ", " + span + " or a nature name";
        case T::TypeName: return quotedWords(words) + ", " + span + " or a type name";
        case T::KeyList: return "different key names: " + quotedWords(kKeyNames);
        // Here count is the most numbers allowed: window.groups gives "up to 4 different numbers,
        // 0 to 3".
        case T::NumberList: return "up to " + std::to_string(count) + " different numbers, " + span;
        case T::NumberArray:
        // Here count is the exact length: inheritance.first_parent gives "6 numbers, each 0 to
        // 31".
        case T::WordArray: return std::to_string(count) + " numbers, each " + span;
        default: return span;
    }
}

std::string RequestField::defaultText() const {
    // A real default wins over the note. The note covers fields without a fixed one, such as
    // "required" or "same as from". The default "[]" of shuffle.wanted is text, not an empty
    // string, so it is shown as a value.
    return defaultValue.empty() ? std::string(defaultNote) : std::string(defaultValue);
}

std::string RequestField::allowedText() const {
    // Forms the sentence for a refused value: time.hours gives "an hour is 0 to 23". A field
    // without a noun falls back to its own name, so keys.search gives "search is true, false".
    return (noun.empty() ? std::string(name) : std::string(noun)) + " is " + rangeText();
}

// A field has no mode set of its own and takes that of its section, so the fields of one section
// always apply to the same modes. A section name missing from kSections gives 0, which means no
// mode reads the field.
ModeSet RequestField::modes() const {
    const RequestSection* s = findRequestSection(section);
    return s ? s->modes : 0;
}

// The span views the table itself and copies nothing, so callers see the sections in table order.
std::span<const RequestSection> requestSections() { return kSections; }
std::span<const RequestField> requestFields() { return kFields; }

// Returns a pointer into the table, or nullptr for an unknown name, which callers must test for.
// The comparison is exact, including case. An empty name is a valid request and finds the
// top-level entry.
const RequestSection* findRequestSection(std::string_view name) {
    for (const RequestSection& s : kSections)
        if (s.name == name) return &s;
    return nullptr;
}

const RequestField* findRequestField(std::string_view section, std::string_view name) {
    // Both parts must match, because names repeat across sections: "range" stands under timer0,
    // positions and frames. The first match is returned, so a second entry with the same section
    // and name could not be reached.
    for (const RequestField& f : kFields)
        if (f.section == section && f.name == name) return &f;
    return nullptr;
}

}  // namespace tarn_request
