// Reads the readable TOML request of docs/requests.md into the 55 parameters
// of timecalc. Every field maps onto one parameter (or one pair, for a
// range); a field of a section that the request's mode does not read is
// refused rather than ignored, so that no setting is silently dropped.
#include "request/request_toml.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/nearest_name.hpp"
#include "request/request_check.hpp"
#include "request/request_file.hpp"

namespace tarn_tools {
namespace {

struct RequestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// UTF-8 names as the result lines print them (decoded), trailing
// ideographic spaces left out.
constexpr std::array<std::string_view, 25> kNatureNames = {
    "がんばりや", "さみしがり", "ゆうかん", "いじっぱり", "やんちゃ", "ずぶとい",   "すなお",   "のんき",   "わんぱく",
    "のうてんき", "おくびょう", "せっかち", "まじめ",     "ようき",   "むじゃき",   "ひかえめ", "おっとり", "れいせい",
    "てれや",     "うっかりや", "おだやか", "おとなしい", "なまいき", "しんちょう", "きまぐれ"};
constexpr std::array<std::string_view, 16> kTypeNames = {"かくとう", "ひこう", "どく",     "じめん", "いわ", "むし",
                                                         "ゴースト", "はがね", "ほのお",   "みず",   "くさ", "でんき",
                                                         "エスパー", "こおり", "ドラゴン", "あく"};

std::string hex(int64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    return text;
}

std::string pair(int64_t a, int64_t b, bool asHex = false) {
    return "[" + (asHex ? hex(a) : std::to_string(a)) + ", " + (asHex ? hex(b) : std::to_string(b)) + "]";
}

std::string date(int32_t y, int32_t m, int32_t d) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 2000 + y, m, d);
    return text;
}

// The request text, to quote a value exactly as the user wrote it.
class SourceText {
public:
    explicit SourceText(std::string_view text) {
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t end = text.find('\n', start);
            std::string_view line =
                text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines_.push_back(line);
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }

    std::string line(std::size_t number) const {
        return number >= 1 && number <= lines_.size() ? std::string(lines_[number - 1]) : std::string();
    }

    // The text of a node; a value over several lines is cut at the first.
    std::string quote(const toml::node& node) const {
        const toml::source_region& r = node.source();
        if (r.begin.line < 1 || r.begin.line > lines_.size()) return "?";
        const std::string_view line = lines_[r.begin.line - 1];
        const std::size_t from = byteOfColumn(line, r.begin.column);
        if (r.end.line != r.begin.line) return std::string(line.substr(from)) + " ...";
        const std::size_t to = byteOfColumn(line, r.end.column);
        return std::string(line.substr(from, to > from ? to - from : 0));
    }

    // The table whose header last precedes a line, for parse errors.
    std::string tableBefore(std::size_t number) const {
        for (std::size_t i = std::min(number, lines_.size()); i-- > 0;) {
            std::string_view l = lines_[i];
            while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
            if (!l.empty() && l.front() == '[') return std::string(l.substr(0, l.find(']') + 1));
        }
        return {};
    }

private:
    // Columns count code points from 1.
    static std::size_t byteOfColumn(std::string_view line, std::size_t column) {
        std::size_t byte = 0;
        for (std::size_t c = 1; c < column && byte < line.size(); ++c) {
            ++byte;
            while (byte < line.size() && (static_cast<unsigned char>(line[byte]) & 0xC0) == 0x80) ++byte;
        }
        return byte;
    }

    std::vector<std::string_view> lines_;
};

std::string kindOf(const toml::node& n) {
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

// One section of the request: hands out its fields by name and, at the end,
// refuses any field it was not asked for.
class Section {
public:
    Section(const toml::table* table, std::string name, const SourceText& source)
        : table_(table), name_(std::move(name)), source_(source) {}

    bool has(std::string_view key) const { return table_ && table_->get(key); }

    const toml::node* take(std::string_view key) {
        known_.emplace_back(key);
        return table_ ? table_->get(key) : nullptr;
    }

    std::string path(std::string_view key) const {
        return name_.empty() ? std::string(key) : name_ + "." + std::string(key);
    }

    [[noreturn]] void fail(std::string_view key, const toml::node& value, const std::string& why) const {
        throw RequestError(path(key) + " = " + source_.quote(value) + ": " + why);
    }

    // A whole number in [lowest, highest]; `what` says what the value is and
    // its range, e.g. "an hour is 0 to 23".
    int64_t integer(std::string_view key, const toml::node& n, int64_t lowest, int64_t highest, const std::string& what,
                    const toml::node* whole = nullptr) const {
        const toml::node& shown = whole ? *whole : n;
        if (!n.is_integer()) {
            // Inside an array, say which element it is.
            const std::string element = whole ? source_.quote(n) + " is " : "";
            fail(key, shown, element + kindOf(n) + " where a whole number is needed (" + what + ")");
        }
        const int64_t v = n.as_integer()->get();
        if (v < lowest || v > highest) fail(key, shown, what);
        return v;
    }

    int64_t integer(std::string_view key, int64_t lowest, int64_t highest, const std::string& what, int64_t fallback) {
        const toml::node* n = take(key);
        return n ? integer(key, *n, lowest, highest, what) : fallback;
    }

    // [first, last], or one number for a range of one value.
    std::pair<int64_t, int64_t> range(std::string_view key, int64_t lowest, int64_t highest, const std::string& what,
                                      std::pair<int64_t, int64_t> fallback, const char* shape = "[first, last]") {
        const toml::node* n = take(key);
        if (!n) return fallback;
        if (n->is_integer()) {
            const int64_t v = integer(key, *n, lowest, highest, what);
            return {v, v};
        }
        const toml::array* a = n->as_array();
        if (!a || a->size() != 2)
            fail(key, *n,
                 std::string("needs ") + shape + " (two whole numbers) or one whole number" +
                     (a ? ", got " + std::to_string(a->size()) + (a->size() == 1 ? " value" : " values")
                        : ", not " + kindOf(*n)));
        return {integer(key, *a->get(0), lowest, highest, what, n), integer(key, *a->get(1), lowest, highest, what, n)};
    }

    bool boolean(std::string_view key, bool fallback) {
        const toml::node* n = take(key);
        if (!n) return fallback;
        if (!n->is_boolean()) fail(key, *n, "needs true or false, not " + kindOf(*n));
        return n->as_boolean()->get();
    }

    // A fixed number of whole numbers.
    std::vector<int64_t> list(std::string_view key, std::size_t count, int64_t lowest, int64_t highest,
                              const std::string& what, const std::string& layout) {
        const toml::node* n = take(key);
        if (!n) return {};
        const toml::array* a = n->as_array();
        if (!a || a->size() != count)
            fail(key, *n,
                 "needs " + std::to_string(count) + " whole numbers (" + layout + ")" +
                     (a ? ", got " + std::to_string(a->size()) : ", not " + kindOf(*n)));
        std::vector<int64_t> values;
        for (const toml::node& e : *a) values.push_back(integer(key, e, lowest, highest, what, n));
        return values;
    }

    // Up to `most` whole numbers.
    std::optional<std::vector<int64_t>> upTo(std::string_view key, std::size_t most, int64_t lowest, int64_t highest,
                                             const std::string& what) {
        const toml::node* n = take(key);
        if (!n) return std::nullopt;
        const toml::array* a = n->as_array();
        if (!a) fail(key, *n, "needs an array of whole numbers, not " + kindOf(*n));
        if (a->size() > most)
            fail(key, *n, "holds at most " + std::to_string(most) + " numbers, got " + std::to_string(a->size()));
        std::vector<int64_t> values;
        for (const toml::node& e : *a) values.push_back(integer(key, e, lowest, highest, what, n));
        return values;
    }

    // One of a set of words.
    std::optional<int32_t> choice(std::string_view key,
                                  const std::vector<std::pair<std::string_view, int32_t>>& words) {
        const toml::node* n = take(key);
        if (!n) return std::nullopt;
        std::string allowed;
        for (const auto& w : words) allowed += (allowed.empty() ? "\"" : ", \"") + std::string(w.first) + "\"";
        if (!n->is_string()) fail(key, *n, "needs one of " + allowed + ", not " + kindOf(*n));
        const std::string& text = n->as_string()->get();
        for (const auto& w : words)
            if (w.first == text) return w.second;
        std::vector<std::string_view> names;
        for (const auto& w : words) names.push_back(w.first);
        const auto near = nearestName(text, names);
        fail(key, *n, "needs one of " + allowed + (near ? "; did you mean \"" + *near + "\"?" : ""));
    }

    // "any" (-1), an index from 0 to N - 1, one of the names, or one of the
    // extra words (given with their values).
    template <std::size_t N>
    std::optional<int32_t> named(std::string_view key, const std::array<std::string_view, N>& names,
                                 const std::string& what,
                                 const std::vector<std::pair<std::string_view, int32_t>>& extra = {}) {
        const toml::node* n = take(key);
        if (!n) return std::nullopt;
        std::string words = "\"any\"";
        for (const auto& w : extra) words += ", \"" + std::string(w.first) + "\"";
        const std::string need = "needs " + words + ", a " + what + " number from 0 to " + std::to_string(N - 1) +
                                 " or its name as the result lines print it (docs/requests.md)";
        if (n->is_integer()) return static_cast<int32_t>(integer(key, *n, 0, N - 1, need));
        if (!n->is_string()) fail(key, *n, need + ", not " + kindOf(*n));
        // A name copied from a result line may keep its ideographic spaces.
        std::string text = n->as_string()->get();
        while (text.size() >= 3 && text.compare(text.size() - 3, 3, "\u3000") == 0) text.resize(text.size() - 3);
        if (text == "any") return -1;
        for (const auto& w : extra)
            if (w.first == text) return w.second;
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == text) return static_cast<int32_t>(i);
        fail(key, *n, need);
    }

    std::optional<std::array<int32_t, 3>> day(std::string_view key) {
        const toml::node* n = take(key);
        if (!n) return std::nullopt;
        if (!n->is_date())
            fail(key, *n, "needs a TOML date such as 2013-01-02, written without quotes, not " + kindOf(*n));
        const toml::date d = n->as_date()->get();
        if (d.year < 2000 || d.year > 2099) fail(key, *n, "a year is 2000 to 2099");
        return std::array<int32_t, 3>{d.year - 2000, d.month, d.day};
    }

    // Refuses the fields nobody asked for, naming the nearest known one.
    void finish() const {
        if (!table_) return;
        for (const auto& [k, v] : *table_) {
            const std::string_view key = k.str();
            if (std::find(known_.begin(), known_.end(), key) != known_.end()) continue;
            if (key == "mode" && !name_.empty())
                throw RequestError(path(key) + ": mode belongs at the top of the file, before the first [section]");
            const auto near = nearestName(key, known_);
            throw RequestError(path(key) + ": unknown field" +
                               (near ? "; did you mean " + path(*near) + "?" : "; known fields: " + knownList()));
        }
    }

private:
    std::string knownList() const {
        std::string s;
        for (std::string_view k : known_) s += (s.empty() ? "" : ", ") + path(k);
        return s;
    }

    const toml::table* table_;
    std::string name_;
    const SourceText& source_;
    std::vector<std::string_view> known_;
};

enum class Mode { Iv, IvPid, Window, Pattern, Shuffle, LcgIv, Inheritance };

// The sections after the common ones, with the modes that read them.
struct SectionUse {
    std::string_view name;
    std::vector<Mode> readBy;  // empty: every mode
};

const std::vector<SectionUse>& sections() {
    using M = Mode;
    static const std::vector<SectionUse> s = {
        {"dates", {}},
        {"time", {}},
        {"keys", {}},
        {"timer0", {}},
        {"message", {}},
        {"positions", {M::IvPid, M::Window, M::Pattern, M::Shuffle, M::LcgIv, M::Inheritance}},
        {"frames", {M::Iv, M::IvPid, M::Inheritance}},
        {"ivs", {M::Iv, M::IvPid, M::LcgIv, M::Inheritance}},
        {"window", {M::Window}},
        {"pattern", {M::Pattern}},
        {"shuffle", {M::Shuffle}},
        {"lcg-iv", {M::LcgIv}},
        {"iv-pid", {M::IvPid}},
        {"inheritance", {M::Inheritance}},
        {"rare", {M::IvPid, M::Inheritance}},
    };
    return s;
}

const std::string kWordRange = "a message word is 0 to 0xFFFFFFFF (or its signed value)";
const std::string kIdRange = "an identifier is 0 to 0xFFFF (only the low 16 bits take part)";

class TomlRequest {
public:
    TomlRequest(const toml::table& root, const SourceText& source, TimecalcArgs& args)
        : root_(root), source_(source), a_(args) {}

    void read() {
        Section top(&root_, "", source_);
        mode_ = readMode(top);
        for (const SectionUse& s : sections()) {
            const toml::node* n = top.take(s.name);
            if (!n) continue;
            if (!n->is_table())
                throw RequestError(std::string(s.name) + " = " + source_.quote(*n) + ": needs a table, written [" +
                                   std::string(s.name) + "] on a line of its own with its fields below it");
            if (!s.readBy.empty() && std::find(s.readBy.begin(), s.readBy.end(), mode_) == s.readBy.end())
                throw RequestError("[" + std::string(s.name) + "] is not read by mode = \"" +
                                   std::string(kRequestModes[static_cast<std::size_t>(mode_)]) +
                                   "\": remove it, or choose a mode that reads it (docs/requests.md)");
        }
        top.finish();

        dates(section("dates"));
        time(section("time"));
        keys(section("keys"));
        timer0(section("timer0"));
        message(section("message"));
        if (reads("positions")) positions(section("positions"));
        if (reads("frames")) frames(section("frames"));
        if (reads("ivs")) ivs(section("ivs"));
        switch (mode_) {
            case Mode::Window: window(section("window")); break;
            case Mode::Pattern: pattern(section("pattern")); break;
            case Mode::Shuffle: shuffle(section("shuffle")); break;
            case Mode::LcgIv: lcgIv(section("lcg-iv")); break;
            case Mode::IvPid: ivPid(section("iv-pid")); break;
            case Mode::Inheritance: inheritance(section("inheritance")); break;
            case Mode::Iv: break;
        }
        rare();
    }

    Mode mode() const { return mode_; }

private:
    Section section(std::string_view name) const {
        return Section(root_.get_as<toml::table>(name), std::string(name), source_);
    }

    bool reads(std::string_view name) const {
        for (const SectionUse& s : sections())
            if (s.name == name)
                return s.readBy.empty() || std::find(s.readBy.begin(), s.readBy.end(), mode_) != s.readBy.end();
        return false;
    }

    Mode readMode(Section& top) {
        std::vector<std::pair<std::string_view, int32_t>> words;
        for (std::size_t i = 0; i < kRequestModes.size(); ++i)
            words.emplace_back(kRequestModes[i], static_cast<int32_t>(i));
        const Mode m = static_cast<Mode>(top.choice("mode", words).value_or(0));
        a_.windowMode = m == Mode::Window;
        a_.patternMode = m == Mode::Pattern;
        a_.shuffleMode = m == Mode::Shuffle;
        a_.lcgIvMode = m == Mode::LcgIv;
        a_.inheritanceMode = m == Mode::Inheritance;
        a_.ivPidMode = m == Mode::IvPid;
        return m;
    }

    void dates(Section s) {
        const auto from = s.day("from");
        if (!from) throw RequestError("dates.from is missing: the first day to search, e.g. [dates] from = 2013-01-02");
        const auto to = s.day("to").value_or(*from);
        a_.dateRange = {(*from)[0], (*from)[1], (*from)[2], to[0], to[1], to[2]};
        s.finish();
    }

    void time(Section s) {
        const auto h = s.range("hours", 0, 23, "an hour is 0 to 23", {0, 23});
        const auto m = s.range("minutes", 0, 59, "a minute is 0 to 59", {0, 59});
        const auto sec = s.range("seconds", 0, 59, "a second is 0 to 59", {0, 59});
        a_.timeRange = {int32_t(h.first),  int32_t(m.first),  int32_t(sec.first),
                        int32_t(h.second), int32_t(m.second), int32_t(sec.second)};
        s.finish();
    }

    // The key names of a list, as bits 0 to 9.
    std::set<int> keyList(Section& s, std::string_view key) {
        const toml::node* n = s.take(key);
        std::set<int> bits;
        if (!n) return bits;
        std::string names;
        for (std::string_view k : kKeyNames) names += (names.empty() ? "" : ", ") + std::string(k);
        const toml::array* a = n->as_array();
        if (!a) s.fail(key, *n, "needs an array of key names (" + names + "), not " + kindOf(*n));
        for (const toml::node& e : *a) {
            const auto* text = e.as_string();
            const auto at = text ? std::find(kKeyNames.begin(), kKeyNames.end(), text->get()) : kKeyNames.end();
            if (at == kKeyNames.end()) {
                const auto near = text ? nearestName(text->get(), kKeyNames) : std::nullopt;
                s.fail(key, *n,
                       source_.quote(e) + " is not a key; the keys are " + names +
                           (near ? " (did you mean \"" + *near + "\"?)" : ""));
            }
            bits.insert(static_cast<int>(at - kKeyNames.begin()));
        }
        return bits;
    }

    void keys(Section s) {
        const bool search = s.boolean("search", false);
        const bool hasAllowed = s.has("allowed"), hasForbidden = s.has("forbidden");
        const bool hasRule = s.has("skip_opposite_directions");
        const std::set<int> allowed = keyList(s, "allowed");
        const std::set<int> forbidden = keyList(s, "forbidden");
        const bool skipOpposites = s.boolean("skip_opposite_directions", true);
        s.finish();
        if (!search && (hasAllowed || hasForbidden || hasRule)) {
            const char* field = hasAllowed ? "allowed" : hasForbidden ? "forbidden" : "skip_opposite_directions";
            throw RequestError(std::string("keys.") + field +
                               " is read only with keys.search = true (without it, no key is held)");
        }
        if (hasAllowed && hasForbidden)
            throw RequestError(
                "keys.allowed and keys.forbidden: give one of them (the keys not listed take the other)");
        a_.keySearch = search;
        a_.keyRules = {};
        if (!search) return;
        for (int bit = 0; bit < 10; ++bit) {
            const bool ok = hasAllowed ? allowed.count(bit) > 0 : forbidden.count(bit) == 0;
            a_.keyRules[static_cast<std::size_t>(bit)] = ok ? 1 : 0;
        }
        a_.keyRules[10] = skipOpposites ? 1 : 0;
    }

    void timer0(Section s) {
        if (!s.has("range"))
            throw RequestError(
                "timer0.range is missing: the console's Timer0 values, e.g. [timer0] range = [0xC79, 0xC7B]");
        const auto r = s.range("range", 0, kLastTimer0, "a Timer0 value is 0 to 0xFFFF", {0, 0});
        a_.timer0Min = int32_t(r.first);
        a_.timer0Max = int32_t(r.second);
        a_.minTimer0Hits =
            int32_t(s.integer("min_hits", 1, kLastTimer0 + 1, "min_hits is a count of Timer0 values, 1 to 65536", 1));
        s.finish();
    }

    static int32_t word(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

    void message(Section s) {
        const int32_t kind = s.choice("prefix", {{"set-0", 0},
                                                 {"set-1", 1},
                                                 {"words", 2},
                                                 {"base-0x02215F10", 3},
                                                 {"base-0x02215F30", 4},
                                                 {"base", 5}})
                                 .value_or(0);
        a_.prefixKind = kind;
        const bool hasWords = s.has("prefix_words"), hasBase = s.has("prefix_base");
        const auto words =
            s.list("prefix_words", 5, INT32_MIN, UINT32_MAX, kWordRange, "the five leading message words");
        for (std::size_t i = 0; i < words.size(); ++i) a_.prefixWords[i] = word(words[i]);
        a_.prefixBase = word(s.integer("prefix_base", INT32_MIN, UINT32_MAX, kWordRange, 0));
        if (kind == 2 && !hasWords)
            throw RequestError("message.prefix = \"words\" needs message.prefix_words (five words)");
        if (kind == 5 && !hasBase) throw RequestError("message.prefix = \"base\" needs message.prefix_base");
        if (kind != 2 && hasWords)
            throw RequestError("message.prefix_words is read only with message.prefix = \"words\"");
        if (kind != 5 && hasBase) throw RequestError("message.prefix_base is read only with message.prefix = \"base\"");
        a_.word5High = int32_t(s.integer("word5_high", 0, 0xFFFF, "the upper half of word 5 is 0 to 0xFFFF", 0));
        a_.messageWord6 = word(s.integer("word6", INT32_MIN, UINT32_MAX, kWordRange, 0));
        a_.messageWord7 = word(s.integer("word7", INT32_MIN, UINT32_MAX, kWordRange, 0));
        a_.noPmBit = s.boolean("afternoon_flag", true) ? 0 : 1;
        s.finish();
    }

    void positions(Section s) {
        const auto r = s.range("range", 0, kLastPosition, "a position is 0 to 2800", {0, 0});
        a_.advanceMin = int32_t(r.first);
        a_.advanceMax = int32_t(r.second);
        s.finish();
    }

    void frames(Section s) {
        const auto r = s.range("range", 0, kLastIvFrame, "an IV frame is 0 to 618 (617 with shifted_order)", {0, 0});
        a_.ivFrameMin = int32_t(r.first);
        a_.ivFrameMax = int32_t(r.second);
        a_.ivOrderShifted = s.boolean("shifted_order", false);
        s.finish();
    }

    void ivs(Section s) {
        static const char* const stats[] = {"H", "A", "B", "C", "D", "S"};
        for (std::size_t i = 0; i < 6; ++i) {
            const auto r = s.range(stats[i], 0, 31, "an individual value is 0 to 31", {0, 31}, "[least, greatest]");
            a_.ivBounds[i] = int32_t(r.second);
            a_.ivBounds[6 + i] = int32_t(r.first);
        }
        a_.hiddenPowerType = s.named("hidden_power", kTypeNames, "hidden-power type").value_or(-1);
        a_.hiddenPowerMin = int32_t(s.integer("hidden_power_min", 30, 70, "a hidden-power power is 30 to 70", 30));
        s.finish();
    }

    void window(Section s) {
        const toml::node* band = s.take("band");
        a_.percentBand = -1;
        if (band && !(band->is_string() && band->as_string()->get() == "any"))
            a_.percentBand =
                int32_t(s.integer("band", *band, 0, 10, "a band is \"any\" or 0 to 10 (docs/requests.md)"));
        const auto threshold =
            s.choice("threshold", {{"any", 0}, {"below-5", 1}, {"below-10", 2}, {"below-30", 3}, {"below-60", 4}});
        a_.thresholdClass = threshold.value_or(0);
        const auto groups = s.upTo("groups", 4, 0, 3, "a group is 0 to 3");
        a_.groupMask = 15;
        if (groups) {
            if (groups->empty())
                throw RequestError("window.groups = []: no position could ever pass; list groups 0 to 3");
            a_.groupMask = 0;
            for (int64_t g : *groups) a_.groupMask |= 1 << g;
        }
        s.finish();
    }

    void pattern(Section s) {
        a_.patternVariant = s.integer("variant", 1, 2, "the pattern is 1 or 2", 1) == 1 ? 1 : 0;
        s.finish();
    }

    void shuffle(Section s) {
        const auto wanted = s.upTo("wanted", 6, 0, 51, "a drawn number is 0 to 51");
        a_.wantedDraws = {};
        if (wanted) {
            const std::set<int64_t> distinct(wanted->begin(), wanted->end());
            if (distinct.size() != wanted->size())
                throw RequestError("shuffle.wanted lists a number twice: each number is drawn at most once");
            for (std::size_t i = 0; i < wanted->size(); ++i) a_.wantedDraws[i] = int32_t((*wanted)[i] + 1);
        }
        a_.runLength = int32_t(s.integer("run", 0, kLastPosition, "run is 0 to 2800 positions", 0));
        s.finish();
        if (a_.runLength > a_.advanceMax - a_.advanceMin)
            throw RequestError("shuffle.run = " + std::to_string(a_.runLength) + " with positions.range = " +
                               pair(a_.advanceMin, a_.advanceMax) + ": a run of " + std::to_string(a_.runLength + 1) +
                               " positions does not fit in the range, so no line could be written");
    }

    void lcgIv(Section s) {
        a_.natureOffset = int32_t(
            s.integer("nature_offset", -kLastPosition, 1 << 20, "nature_offset is -2800 to 1048576 positions", 0));
        const auto nature = s.named("nature", kNatureNames, "nature");
        a_.natureWanted = nature && *nature >= 0 ? *nature + 1 : 0;
        a_.lcgPidKind = s.choice("rare_test", {{"none", 0}, {"low-byte-scaled", 1}, {"word", 2}}).value_or(0);
        const bool hasIds = s.has("id_a") || s.has("id_b");
        a_.lcgIdA = int32_t(s.integer("id_a", 0, 0xFFFF, kIdRange, 0));
        a_.lcgIdB = int32_t(s.integer("id_b", 0, 0xFFFF, kIdRange, 0));
        s.finish();
        if (hasIds && a_.lcgPidKind == 0)
            throw RequestError(
                "lcg-iv.id_a and id_b are read only with lcg-iv.rare_test = \"low-byte-scaled\" or \"word\"");
    }

    void ivPid(Section s) {
        a_.pidRule = s.choice("rule", {{"minus-one", 1}, {"word", 2}, {"bit-flip", 3}}).value_or(1);
        const bool hasNature = s.has("nature");
        const auto nature = s.named("nature", kNatureNames, "nature");
        a_.pidNature = nature && *nature >= 0 ? *nature + 1 : 0;
        a_.topBitRule = s.boolean("top_bit_rule", false);
        s.finish();
        if (hasNature && a_.pidRule == 1)
            throw RequestError("iv-pid.nature is read only with iv-pid.rule = \"word\" or \"bit-flip\"");
    }

    void inheritance(Section s) {
        for (const char* parent : {"first_parent", "second_parent"})
            if (!s.has(parent))
                throw RequestError(
                    std::string("inheritance.") + parent +
                    " is missing: the parent's six values H, A, B, C, D, S, e.g. [31, 31, 31, 31, 31, 31]");
        const auto first = s.list("first_parent", 6, 0, 31, "an individual value is 0 to 31", "H, A, B, C, D, S");
        const auto second = s.list("second_parent", 6, 0, 31, "an individual value is 0 to 31", "H, A, B, C, D, S");
        for (std::size_t i = 0; i < 6; ++i) {
            a_.parentIvs[i] = int32_t(first[i]);
            a_.parentIvs[6 + i] = int32_t(second[i]);
        }
        // natureRule: -1 any, 0 the top-bit rule, k + 1 for nature k.
        const auto nature = s.named("nature", kNatureNames, "nature", {{"top-bit", -2}});
        a_.natureRule = !nature || *nature == -1 ? -1 : *nature == -2 ? 0 : *nature + 1;
        const toml::node* ability = s.take("ability");
        a_.abilitySlot = 0;
        if (ability) {
            if (ability->is_integer())
                a_.abilitySlot =
                    int32_t(s.integer("ability", *ability, 1, 2, "ability is \"any\", 1, 2 or \"threshold\""));
            else if (ability->is_string() && ability->as_string()->get() == "threshold")
                a_.abilitySlot = 3;
            else if (!(ability->is_string() && ability->as_string()->get() == "any"))
                s.fail("ability", *ability, "ability is \"any\", 1, 2 or \"threshold\"");
        }
        a_.genderClass = s.choice("gender", {{"any", 0},
                                             {">=31", 1},
                                             {">=64", 2},
                                             {">=127", 3},
                                             {">=191", 4},
                                             {"<191", 5},
                                             {"<127", 6},
                                             {"<64", 7},
                                             {"<31", 8}})
                             .value_or(0);
        a_.inheritanceVariant = s.integer("variant", 1, 2, "the variant is 1 or 2", 1) == 1 ? 0 : 1;
        rareTest_ = s.boolean("rare", false);
        a_.ivPidMode = rareTest_ ? 1 : 0;
        s.finish();
        if (a_.abilitySlot == 3 && a_.inheritanceVariant == 0)
            throw RequestError(
                "inheritance.ability = \"threshold\" tests the ability word of variant 2 only: set "
                "inheritance.variant = 2");
    }

    void rare() {
        const bool reads = mode_ == Mode::IvPid || (mode_ == Mode::Inheritance && rareTest_);
        Section s = section("rare");
        if (!reads) {
            if (root_.get("rare"))
                throw RequestError("[rare] is read only with inheritance.rare = true in mode = \"inheritance\"");
            return;
        }
        a_.idA = int32_t(s.integer("id_a", 0, 0xFFFF, kIdRange, 0));
        a_.idB = int32_t(s.integer("id_b", 0, 0xFFFF, kIdRange, 0));
        s.finish();
    }

    const toml::table& root_;
    const SourceText& source_;
    TimecalcArgs& a_;
    Mode mode_ = Mode::Iv;
    bool rareTest_ = false;
};

// The TOML fields of the checks that span several fields.
class TomlNaming final : public RequestNaming {
public:
    std::string describe(CheckSubject subject, const TimecalcArgs& a) const override {
        using S = CheckSubject;
        const auto& d = a.dateRange;
        const auto& t = a.timeRange;
        switch (subject) {
            case S::Modes: return "mode";
            case S::FirstDay: return "dates.from = " + date(d[0], d[1], d[2]);
            case S::LastDay: return "dates.to = " + date(d[3], d[4], d[5]);
            case S::DayOrder:
                return "dates.from = " + date(d[0], d[1], d[2]) + ", dates.to = " + date(d[3], d[4], d[5]);
            case S::Hours: return "time.hours = " + pair(t[0], t[3]);
            case S::Minutes: return "time.minutes = " + pair(t[1], t[4]);
            case S::Seconds: return "time.seconds = " + pair(t[2], t[5]);
            case S::Timer0: return "timer0.range = " + pair(a.timer0Min, a.timer0Max, true);
            case S::Timer0Hits: return "timer0.min_hits = " + std::to_string(a.minTimer0Hits);
            case S::Positions: return "positions.range = " + pair(a.advanceMin, a.advanceMax);
            case S::IvFrames:
                return "frames.range = " + pair(a.ivFrameMin, a.ivFrameMax) +
                       ((a.ivOrderShifted & 0xFF) == 1 ? " with frames.shifted_order = true" : "");
            case S::NatureOffset:
                return "lcg-iv.nature_offset = " + std::to_string(a.natureOffset) +
                       " with positions.range = " + pair(a.advanceMin, a.advanceMax);
            default: {
                static const char* const stats[] = {"H", "A", "B", "C", "D", "S"};
                const int s = static_cast<int>(subject) - static_cast<int>(S::IvBoundH);
                return std::string("ivs.") + stats[s] + " = " + pair(a.ivBounds[6 + s], a.ivBounds[s]);
            }
        }
    }
    std::string year(int32_t twoDigitYear) const override { return std::to_string(2000 + twoDigitYear); }
    std::string yearRange() const override { return "2000 to 2099"; }
};

}  // namespace

std::string_view requestModeName(const TimecalcArgs& a) {
    const auto on = [](int32_t slot) { return (slot & 0xFF) == 1; };
    if (on(a.windowMode)) return "window";
    if (on(a.shuffleMode)) return "shuffle";
    if (on(a.patternMode)) return "pattern";
    if (on(a.lcgIvMode)) return "lcg-iv";
    if (on(a.inheritanceMode)) return "inheritance";
    if (on(a.ivPidMode)) return "iv-pid";
    return "iv";
}

bool readRequestToml(std::string_view text, TimecalcArgs& args, std::string& error) {
    const SourceText source(text);
    toml::table root;
    try {
        root = toml::parse(text, std::string_view("request"));
    } catch (const toml::parse_error& e) {
        const std::size_t line = e.source().begin.line;
        const std::string table = source.tableBefore(line);
        error = "line " + std::to_string(line) + " (" + source.line(line) + (table.empty() ? "" : " in " + table) +
                "): " + std::string(e.description());
        return false;
    }
    TimecalcArgs read;
    try {
        TomlRequest(root, source, read).read();
    } catch (const RequestError& e) {
        error = e.what();
        return false;
    }
    static const TomlNaming naming;
    if (!checkRequest(read, naming, error)) return false;
    args = read;
    return true;
}

}  // namespace tarn_tools
