// The one table of the fields of a TOML request: every field once, with its
// section, type, unit, allowed range, default, the modes that read it and a
// line of help. The TOML reader takes its names, ranges, defaults and modes
// from it; `tarn fields`, docs/requests.md and the web form are generated
// from it, so none of them can drift from what the reader accepts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarn_request {

// The modes in the order of docs/requests.md (and of `mode = "..."`).
enum class RequestMode : uint8_t { Iv, IvPid, Window, Pattern, Shuffle, LcgIv, Inheritance };
inline constexpr std::size_t kRequestModeCount = 7;
// Their names as `mode = "..."` writes them, by RequestMode.
inline constexpr std::array<std::string_view, kRequestModeCount> kRequestModes = {
    "iv", "iv-pid", "window", "pattern", "shuffle", "lcg-iv", "inheritance"};

// A set of modes, one bit per RequestMode.
using ModeSet = uint8_t;
constexpr ModeSet modeBit(RequestMode m) { return static_cast<ModeSet>(1u << static_cast<unsigned>(m)); }
inline constexpr ModeSet kEveryMode = 0x7F;
constexpr bool readsIn(ModeSet set, RequestMode m) { return (set & modeBit(m)) != 0; }

std::string_view requestModeName(RequestMode mode);  // "iv", "iv-pid", ...
// The mode of `mode = "..."`; the name is matched without regard to case.
std::optional<RequestMode> requestModeByName(std::string_view name);

enum class FieldType : uint8_t {
    Integer,       // a whole number
    HexInteger,    // a whole number usually written in hexadecimal
    Word,          // a 32-bit message word: 0 to 0xFFFFFFFF or its signed value
    Range,         // [first, last] of whole numbers, or one number, or [one]
    HexRange,      // a range usually written in hexadecimal
    Date,          // a TOML date without quotes
    Bool,          // true or false
    Choice,        // one of `words`
    NumberOrWord,  // a whole number in range, or one of `words`
    NatureName,    // a nature number, its Japanese or English name, or one of `words`
    TypeName,      // a hidden-power type number, its name, or one of `words`
    KeyList,       // an array of distinct key names
    NumberList,    // an array of at most `count` distinct whole numbers
    NumberArray,   // an array of exactly `count` whole numbers
    WordArray,     // an array of exactly `count` message words
};

// "integer", "hex integer", "range", ... as `tarn fields` prints it.
std::string_view fieldTypeName(FieldType type);

struct RequestSection {
    std::string_view name;      // "dates"; "" for the top level
    ModeSet modes;              // the modes that read it
    // A further condition in the shape of RequestField::readWhen, perhaps
    // followed by " in mode MODE": "inheritance.rare = true in mode inheritance".
    std::string_view readWhen;
    std::string_view title;     // a few words on what it holds
};

struct RequestField {
    std::string_view section;  // "" for the top level
    std::string_view name;
    FieldType type;
    // What one value is, with its article ("an hour"): the messages say
    // "an hour is 0 to 23"; the unit is the noun without the article.
    std::string_view noun;
    int64_t lowest = 0, highest = 0;  // the allowed values of each number
    std::size_t count = 0;            // arrays: the exact (NumberArray, WordArray) or greatest (NumberList) length
    // The default as TOML text (`[0, 23]`, `"any"`, `true`); empty when
    // there is none, and then `defaultNote` says what a missing field means.
    std::string_view defaultValue;
    std::string_view defaultNote;  // "required", "the same as dates.from", "every key", ...
    // The field that switches it on, written "PATH = VALUE", "PATH = A or B"
    // or "PATH other than VALUE" (string values quoted), as in
    // "keys.search = true"; the web form parses that shape.
    std::string_view readWhen;
    std::string_view help;         // one line
    std::span<const std::string_view> words = {};  // Choice: every word; the other types: the extra words
    std::string_view rangeNote = {};               // said after the range, e.g. " (617 with shifted_order)"

    bool required() const { return defaultValue.empty() && defaultNote == "required"; }
    bool hex() const {  // usually written in hexadecimal
        return type == FieldType::HexInteger || type == FieldType::HexRange || type == FieldType::Word ||
               type == FieldType::WordArray;
    }
    std::string path() const;        // "time.hours"
    std::string unit() const;        // "hour"
    std::string rangeText() const;   // "0 to 23", "\"any\", 0 to 15 or a type name", ...
    std::string defaultText() const; // the default as TOML, or the note
    // What a value must be, for messages: "an hour is 0 to 23".
    std::string allowedText() const;
    ModeSet modes() const;  // those of its section
};

std::span<const RequestSection> requestSections();  // the top level first, then in the order of docs/requests.md
std::span<const RequestField> requestFields();      // grouped by section, in the same order
const RequestSection* findRequestSection(std::string_view name);
const RequestField* findRequestField(std::string_view section, std::string_view name);

// Held keys by name, in the bit order of the key word (bit 0 "A" to bit 9 "L").
inline constexpr std::array<std::string_view, 10> kKeyNames = {"A",    "B",  "Select", "Start", "Right",
                                                               "Left", "Up", "Down",   "R",     "L"};
inline std::span<const std::string_view> requestKeyNames() { return kKeyNames; }

// The fields a mode reads (every field without a mode) as the aligned text
// table `tarn fields` prints: section, field, type, unit, range, default, help.
std::string requestFieldsText(std::optional<RequestMode> mode);
// The same fitted to a terminal of `width` columns: the table when it fits,
// else one block a field (its name, then what it takes and its help,
// indented and wrapped). Without a width, the table.
std::string requestFieldsText(std::optional<RequestMode> mode, std::optional<std::size_t> width);

// The markdown table of one section's fields, as docs/requests.md shows it.
std::string requestFieldsMarkdown(std::string_view section);

// Every section, field and mode as one JSON document, for the web form:
//   {"modes":    [{"name", "sections": [...], "example": {the example request as JSON}}],
//    "sections": [{"name", "title", "modes": [...], "readWhen"}],
//    "fields":   [{"section", "name", "path", "type", "unit", "range", "default" (a value or
//                  null), "defaultText", "required", "readWhen", "help", "modes": [...],
//                  "words": [...], "lowest", "highest", "hex" (numeric types), "count" (arrays),
//                  "names": [{"number", "japanese", "english"}] (nature, type),
//                  "keys": [...] (key list)}]}
// "type" is fieldTypeName(); dates are "YYYY-MM-DD" strings.
std::string requestFieldsJson();

}  // namespace tarn_request
