/*
 * Turns the named fields of one TOML table into checked C++ values, or throws a RequestError
 * worded for the person who wrote the request. Each reader looks its field up in the field table,
 * then takes the user's node, else the parsed default, else throws if the field is required, else
 * returns a fixed "absent" value. Type, range and length checks run on that node, and failures go
 * through fail(), which quotes the source text and never returns. finish() works from the table's
 * keys and not from what was read, so it can run before or after the readers.
 */
#include "request/toml_section.hpp"

#include <algorithm>
#include <cmath>

#include "common/game_names.hpp"
#include "common/nearest_name.hpp"
#include "request/request_file.hpp"

namespace tarn_request {
namespace {

// Every default of the table as one TOML document, parsed once.
const toml::table& defaults() {
    // Builds TOML text such as "[s]\nx = 5\n" for a field x of section s with default 5, so that
    // defaults go through the same readers as user values. The nodes live until the program ends,
    // which lets node() hand out pointers to them.
    static const toml::table table = [] {
        std::string text, section;
        for (const RequestField& f : requestFields()) {
            // Fields without a default stay out of the document; node() then decides between an
            // error and null.
            if (f.defaultValue.empty()) continue;
            // A header is written only when the section changes. The fields of one section must
            // therefore stand together in requestFields(), and those without a section must come
            // first: a repeated header would not parse, and a late top-level field would land in
            // the section above it.
            if (f.section != section) {
                section = f.section;
                text.append("[").append(section).append("]\n");
            }
            text.append(f.name).append(" = ").append(f.defaultValue).append("\n");
        }
        // A malformed default throws here, on the first lookup that needs a default.
        return toml::parse(text);
    }();
    return table;
}

std::optional<std::size_t> wordIndex(std::span<const std::string_view> words, std::string_view text) {
    for (std::size_t i = 0; i < words.size(); ++i)
        if (tarn_tools::equalIgnoringCase(words[i], text)) return i;
    return std::nullopt;
}

std::string didYouMean(std::string_view text, std::span<const std::string_view> known) {
    // No near name gives an empty string, so callers can append the result unconditionally.
    const auto near = tarn_tools::nearestName(text, known);
    return near ? "; did you mean \"" + *near + "\"?" : "";
}

// The names of a nature or type table, Japanese with English, for messages.
template <std::size_t N>
std::string nameList(const std::array<tarn_tools::GameName, N>& names) {
    // The number printed before each name is its index, the same number that named() returns for
    // that name.
    std::string s;
    for (std::size_t i = 0; i < N; ++i)
        s.append(i ? ", " : "").append(std::to_string(i)).append(" ").append(names[i].japanese).append(" (").append(
            names[i].english).append(")");
    return s;
}

template <std::size_t N>
std::optional<std::size_t> gameNameIndex(const std::array<tarn_tools::GameName, N>& names, std::string_view text) {
    // The Japanese name must match byte for byte, while the English one may differ in case.
    for (std::size_t i = 0; i < N; ++i)
        if (names[i].japanese == text || tarn_tools::equalIgnoringCase(names[i].english, text)) return i;
    return std::nullopt;
}

template <std::size_t N>
std::vector<std::string_view> englishNames(const std::array<tarn_tools::GameName, N>& names) {
    // The views borrow the table's text, so the table must outlive the list.
    std::vector<std::string_view> list;
    for (const tarn_tools::GameName& n : names) list.push_back(n.english);
    return list;
}

// The value of the field in the mode's example, as TOML, for "e.g.".
std::string exampleValue(RequestMode mode, const RequestField& f) {
    // Parses the example afresh on each call, which is affordable because node() calls this only
    // when it is about to throw. The first example of the mode decides; if it lacks the field, the
    // result is empty and the message goes without an "e.g.".
    for (const ExampleRequest& e : exampleRequests()) {
        if (e.mode != requestModeName(mode)) continue;
        const toml::table example = toml::parse(e.toml);
        const toml::node* n = f.section.empty() ? example.get(f.name) : example.at_path(f.path()).node();
        if (!n) return {};
        return SourceText(e.toml).quote(*n);
    }
    return {};
}

}  // namespace

std::string tomlKindOf(const toml::node& n) {
    switch (n.type()) {
        case toml::node_type::string: return "a string";
        case toml::node_type::integer: return "a whole number";
        case toml::node_type::floating_point: return "a fraction";
        case toml::node_type::boolean: return "true or false";
        case toml::node_type::date: return "a date";
        case toml::node_type::time: return "a time of day";
        case toml::node_type::date_time: return "a date and time";
        case toml::node_type::array: return "an array";
        case toml::node_type::table: return "a table";
        default: return "nothing";
    }
}

// The table and the source are borrowed, not copied. Both must outlive this object, and so must
// the text behind the source, which holds only views of it.
TomlSection::TomlSection(const toml::table* table, std::string_view name, const SourceText& source, RequestMode mode)
    : table_(table), name_(name), source_(source), mode_(mode) {}

const RequestField& TomlSection::field(std::string_view name) const {
    // A name missing from the field table is a mistake in the calling code, not in the request,
    // hence logic_error and not RequestError.
    const RequestField* f = findRequestField(name_, name);
    if (!f) throw std::logic_error("no field " + name_ + "." + std::string(name) + " in the table of fields");
    return *f;
}

const toml::node* TomlSection::node(const RequestField& f) const {
    // A value given by the user wins over the default, even when its type is wrong; the reader
    // then refuses it.
    if (const toml::node* given = table_ ? table_->get(f.name) : nullptr) return given;
    if (!f.defaultValue.empty())
        return f.section.empty() ? defaults().get(f.name) : defaults().at_path(f.path()).node();
    if (f.required()) {
        // The mode is mentioned only when the section does not belong to every mode, since
        // otherwise the choice of mode does not explain why the field is needed.
        const RequestSection* s = findRequestSection(f.section);
        const std::string needed =
            s && s->modes != kEveryMode ? " (mode " + std::string(requestModeName(mode_)) + " needs it)" : "";
        const std::string example = exampleValue(mode_, f);
        throw RequestError(f.path() + " is missing" + needed + ": " + std::string(f.help) +
                           (example.empty() ? "" : ", e.g. [" + name_ + "] " + std::string(f.name) + " = " + example));
    }
    return nullptr;
}

void TomlSection::fail(std::string_view field, const toml::node& value, const std::string& why) const {
    const std::string path = name_.empty() ? std::string(field) : name_ + "." + std::string(field);
    throw RequestError(path + " = " + source_.quote(value) + ": " + why);
}

// A whole number of the field's range; `array` is the array it is an element
// of, if any, which the message quotes.
int64_t TomlSection::whole(const RequestField& f, const toml::node& n, const toml::node* array) const {
    const toml::node& shown = array ? *array : n;
    const std::string element = array ? source_.quote(n) : "";
    // 5.0 is refused, but with the advice to write it as 5; 5.5 falls through to the general type
    // message. The finite test and the 1e18 limit keep the cast to int64_t within its range.
    if (const auto* d = n.as_floating_point(); d && std::isfinite(d->get()) && std::floor(d->get()) == d->get() &&
                                               std::fabs(d->get()) < 1e18) {
        fail(f.name, shown,
             (array ? element + ": " : "") + "a whole number is written without a decimal point, as " +
                 std::to_string(static_cast<int64_t>(d->get())) + " (" + f.allowedText() + ")");
    }
    if (!n.is_integer())
        fail(f.name, shown,
             (array ? element + " is " : "") + tomlKindOf(n) + " where a whole number is needed (" + f.allowedText() +
                 ")");
    const int64_t v = n.as_integer()->get();
    // Both bounds are allowed values.
    if (v < f.lowest || v > f.highest) fail(f.name, shown, (array ? element + " is out of range: " : "") + f.allowedText());
    return v;
}

int64_t TomlSection::integer(std::string_view name) {
    const RequestField& f = field(name);
    const toml::node* n = node(f);
    // An absent optional field reads as 0, just like a written 0; has() tells them apart.
    return n ? whole(f, *n, nullptr) : 0;
}

std::pair<int64_t, int64_t> TomlSection::range(std::string_view name) {
    const RequestField& f = field(name);
    const toml::node* n = node(f);
    if (!n) return {0, 0};
    if (!n->is_array()) {
        // Checked before whole() so that the message can offer the [first, last] form. A fraction
        // passes on to whole() for its advice on decimal points.
        if (!n->is_integer() && !n->is_floating_point())
            fail(f.name, *n, "needs [first, last] (two whole numbers) or one whole number, not " + tomlKindOf(*n) +
                                 " (" + f.allowedText() + ")");
        const int64_t v = whole(f, *n, nullptr);
        return {v, v};
    }
    // [v] is a range of one value, as v is.
    const toml::array& a = *n->as_array();
    if (a.size() == 1) {
        const int64_t v = whole(f, *a.get(0), n);
        return {v, v};
    }
    if (a.size() != 2)
        fail(f.name, *n,
             "needs [first, last] (two whole numbers) or one whole number, got " + std::to_string(a.size()) +
                 " values");
    // The ends come back as written and their order is not checked: [50, 10] gives {50, 10} if
    // both are in range.
    return {whole(f, *a.get(0), n), whole(f, *a.get(1), n)};
}

bool TomlSection::boolean(std::string_view name) {
    const RequestField& f = field(name);
    const toml::node* n = node(f);
    if (!n) return false;
    if (!n->is_boolean()) fail(f.name, *n, "needs true or false, not " + tomlKindOf(*n));
    return n->as_boolean()->get();
}

std::size_t TomlSection::choice(std::string_view name) {
    const RequestField& f = field(name);
    const toml::node* n = node(f);
    // An absent optional field gives the same index as the first word.
    if (!n) return 0;
    const std::string allowed = "needs one of " + f.rangeText();
    if (!n->is_string()) fail(f.name, *n, allowed + ", not " + tomlKindOf(*n));
    const std::string& text = n->as_string()->get();
    if (const auto i = wordIndex(f.words, text)) return *i;
    // fail() does not return, so no return statement follows.
    fail(f.name, *n, allowed + didYouMean(text, f.words));
}

int64_t TomlSection::named(std::string_view name) {
    const RequestField& f = field(name);
    const toml::node* n = node(f);
    // This equals the result for word 0, because words count down from -1: word 0 is -1, word 1 is
    // -2.
    if (!n) return -1;
    if (n->is_integer() || n->is_floating_point()) return whole(f, *n, nullptr);
    std::string need = "needs " + f.rangeText();
    if (f.type == FieldType::NatureName) need += ": " + nameList(tarn_tools::kNatureNames);
    if (f.type == FieldType::TypeName) need += ": " + nameList(tarn_tools::kTypeNames);
    if (!n->is_string()) fail(f.name, *n, need + "; not " + tomlKindOf(*n));
    // A name copied from a result line may keep its ideographic spaces.
    std::string text = n->as_string()->get();
    while (text.size() >= 3 && text.compare(text.size() - 3, 3, "\u3000") == 0) text.resize(text.size() - 3);
    // The field's own words are tried before the game names, so a text that is both counts as the
    // word.
    if (const auto w = wordIndex(f.words, text)) return -1 - static_cast<int64_t>(*w);
    // Candidates for the suggestion: the words, plus the English names of the table in use.
    // Japanese names are matched but not suggested.
    std::vector<std::string_view> known(f.words.begin(), f.words.end());
    if (f.type == FieldType::NatureName) {
        if (const auto i = gameNameIndex(tarn_tools::kNatureNames, text)) return static_cast<int64_t>(*i);
        const auto english = englishNames(tarn_tools::kNatureNames);
        known.insert(known.end(), english.begin(), english.end());
    }
    if (f.type == FieldType::TypeName) {
        if (const auto i = gameNameIndex(tarn_tools::kTypeNames, text)) return static_cast<int64_t>(*i);
        const auto english = englishNames(tarn_tools::kTypeNames);
        known.insert(known.end(), english.begin(), english.end());
    }
    fail(f.name, *n, need + didYouMean(text, known));
}

std::vector<int64_t> TomlSection::numbers(std::string_view name) {
    const RequestField& f = field(name);
    const toml::node* n = node(f);
    if (!n) return {};
    const toml::array* a = n->as_array();
    // `count` is the exact length for the array types and the upper limit for NumberList. An exact
    // array keeps its order and may repeat values; an empty NumberList is accepted.
    const bool exact = f.type != FieldType::NumberList;
    const std::string shape = exact ? std::to_string(f.count) + " whole numbers" : "an array of whole numbers";
    if (!a) fail(f.name, *n, "needs " + shape + ", not " + tomlKindOf(*n));
    if (exact && a->size() != f.count) fail(f.name, *n, "needs " + shape + ", got " + std::to_string(a->size()));
    if (!exact && a->size() > f.count)
        fail(f.name, *n, "holds at most " + std::to_string(f.count) + " numbers, got " + std::to_string(a->size()));
    std::vector<int64_t> values;
    for (const toml::node& e : *a) {
        const int64_t v = whole(f, e, n);
        // A list is a set: a number listed twice is most likely a mistyped other one.
        if (!exact && std::find(values.begin(), values.end(), v) != values.end())
            fail(f.name, *n, source_.quote(e) + " is listed twice: list each number once");
        values.push_back(v);
    }
    return values;
}

std::set<int> TomlSection::keys(std::string_view name) {
    const RequestField& f = field(name);
    const toml::node* n = node(f);
    std::set<int> bits;
    if (!n) return bits;
    const auto keyNames = requestKeyNames();
    std::string names;
    for (std::string_view k : keyNames) names.append(names.empty() ? "" : ", ").append(k);
    const toml::array* a = n->as_array();
    if (!a) fail(f.name, *n, "needs an array of key names (" + names + "), not " + tomlKindOf(*n));
    // A longer array must hold a repeat or a non-key, so it is refused before its elements are
    // examined.
    if (a->size() > keyNames.size())
        fail(f.name, *n, "holds at most " + std::to_string(keyNames.size()) + " key names (each key once), got " +
                             std::to_string(a->size()));
    // Every name that is not a key, so that one message mends them all.
    std::vector<std::string> unknown;
    // Remembers the first repeat and reports it only once every name is known to be a key.
    const toml::node* twice = nullptr;
    for (const toml::node& e : *a) {
        const auto* text = e.as_string();
        // The bit is the name's position in requestKeyNames(). An element that is not a string has
        // no bit and is listed with the unknown names, without a suggestion.
        const auto bit = text ? wordIndex(keyNames, text->get()) : std::nullopt;
        if (!bit) {
            const auto near = text ? tarn_tools::nearestName(text->get(), keyNames) : std::nullopt;
            unknown.push_back(source_.quote(e) + (near ? " (did you mean \"" + *near + "\"?)" : ""));
        } else if (!bits.insert(static_cast<int>(*bit)).second && !twice) {
            twice = &e;
        }
    }
    if (!unknown.empty()) {
        std::string list;
        // Joins the entries as "a", "a and b" or "a, b and c".
        for (std::size_t i = 0; i < unknown.size(); ++i)
            list += (i == 0 ? "" : i + 1 == unknown.size() ? " and " : ", ") + unknown[i];
        fail(f.name, *n, list + (unknown.size() == 1 ? " is not a key" : " are not keys") + "; the keys are " + names);
    }
    if (twice) fail(f.name, *n, source_.quote(*twice) + " is listed twice: list each key once");
    return bits;
}

std::array<int32_t, 3> TomlSection::day(std::string_view name) {
    const RequestField& f = field(name);
    const toml::node* n = node(f);
    // Year -1 marks an absent date, as given years come back as 0 to 99: 2013-01-02 becomes {13,
    // 1, 2}.
    if (!n) return {-1, 0, 0};
    // A date with a time is a different TOML type and is refused here too.
    if (!n->is_date())
        fail(f.name, *n, "needs a TOML date such as 2013-01-02, written without quotes, not " + tomlKindOf(*n));
    const toml::date d = n->as_date()->get();
    if (d.year < 2000 || d.year > 2099) fail(f.name, *n, "a year is 2000 to 2099");
    return {d.year - 2000, d.month, d.day};
}

void TomlSection::finish() const {
    if (!table_) return;
    std::vector<std::string_view> known;
    for (const RequestField& f : requestFields())
        if (f.section == name_) known.push_back(f.name);
    // Throws at the first unknown key, so a request with several needs several runs to clear them.
    // The checks go from the most specific hint to the most general.
    for (const auto& [k, v] : *table_) {
        const std::string_view key = k.str();
        if (std::find(known.begin(), known.end(), key) != known.end()) continue;
        const std::string path = name_ + "." + std::string(key);
        // Tested before the nearest name, which could otherwise suggest some similar field of this
        // section.
        if (key == "mode")
            throw RequestError(path + ": mode belongs at the top of the file, before the first [section]");
        if (const auto near = tarn_tools::nearestName(key, known))
            throw RequestError(path + ": unknown field; did you mean " + name_ + "." + *near + "?");
        // Reached only when nothing in this section is close: looks for the exact name in another
        // section. Top-level fields are skipped, having no section to point to.
        for (const RequestField& f : requestFields())
            if (f.name == key && !f.section.empty())
                throw RequestError(path + ": unknown field here; " + std::string(key) + " belongs in [" +
                                   std::string(f.section) + "]");
        std::string list;
        for (std::string_view k2 : known) list.append(list.empty() ? "" : ", ").append(k2);
        throw RequestError(path + ": unknown field; the fields of [" + name_ + "] are " + list);
    }
}

}  // namespace tarn_request
