// Reads the readable TOML request of docs/requests.md into the 55 parameters
// of timecalc. The table of fields (request_fields.hpp) gives every field's
// name, type, range, default and the modes that read it; this file maps the
// values onto the parameters and checks the rules that join several fields.
// A field of a section that the request's mode does not read is refused
// rather than ignored, so that no setting is silently dropped.
#include "request/request_toml.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "common/nearest_name.hpp"
#include "request/request_check.hpp"
#include "request/request_fields.hpp"
#include "request/request_file.hpp"
#include "request/request_text.hpp"
#include "request/toml_section.hpp"
#include "request/toml_source_text.hpp"

namespace tarn_request {
namespace {

// A negative value prints as its 64-bit two's complement, so -1 gives sixteen F digits; with the
// prefix and the terminator that is 19 bytes, within the buffer.
std::string hex(int64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    return text;
}

// Writes the two values as a TOML array, so that a message shows the range as a request would
// spell it: pair(16, 31, true) gives [0x10, 0x1F].
std::string pair(int64_t a, int64_t b, bool asHex = false) {
    std::string text = "[";
    text.append(asHex ? hex(a) : std::to_string(a)).append(", ").append(asHex ? hex(b) : std::to_string(b));
    return text.append("]");
}

// The parameters count years from 2000, so date(9, 3, 1) gives 2009-03-01.
std::string date(int32_t y, int32_t m, int32_t d) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 2000 + y, m, d);
    return text;
}

using Mode = RequestMode;

// Fills one TimecalcArgs from one parsed table; read() is the only entry point. The table, the
// source text and the args are held by reference and must outlive the object. A RequestError can
// leave the args half filled, so the caller hands in a scratch copy.
class TomlRequest {
public:
    TomlRequest(const toml::table& root, const SourceText& source, tarn_tools::TimecalcArgs& args)
        : root_(root), source_(source), a_(args) {}

    void read() {
        // Comes first because section() and reads() use mode_. While the mode itself is being
        // read, mode_ still has its initial value.
        mode_ = readMode();
        // Checks the names at the top level before any section is read, so a misspelt header is
        // reported as such.
        topLevel();
        dates(section("dates"));
        time(section("time"));
        keys(section("keys"));
        timer0(section("timer0"));
        message(section("message"));
        // Has to run before the switch: shuffle() compares its run length with the position range
        // stored here.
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
        // Runs after the switch because it depends on rareTest_, which inheritance() sets.
        rare();
    }

private:
    // An empty name stands for the top level. For a section that is absent or is not a table,
    // get_as gives a null pointer, and TomlSection is built with that.
    TomlSection section(std::string_view name) const {
        return TomlSection(name.empty() ? &root_ : root_.get_as<toml::table>(name), name, source_, mode_);
    }

    // A name that the table of sections does not hold counts as not read.
    bool reads(std::string_view name) const {
        const RequestSection* s = findRequestSection(name);
        return s && readsIn(s->modes, mode_);
    }

    // The index of the chosen word is cast straight to Mode, so the words of the mode field must
    // stay in the order of the enumerators. At most one flag is set here; Mode::Iv is expressed by
    // all six being clear.
    Mode readMode() {
        const Mode m = static_cast<Mode>(section("").choice("mode"));
        a_.windowMode = m == Mode::Window;
        a_.patternMode = m == Mode::Pattern;
        a_.shuffleMode = m == Mode::Shuffle;
        a_.lcgIvMode = m == Mode::LcgIv;
        a_.inheritanceMode = m == Mode::Inheritance;
        a_.ivPidMode = m == Mode::IvPid;
        return m;
    }

    // The keys of the top level: the fields of the top level and the
    // sections the mode reads. A misspelt section is matched against the
    // sections (preferring one that knows its fields), a misspelt field
    // against the fields.
    void topLevel() const {
        std::vector<std::string_view> sectionNames, topFields;
        for (const RequestSection& s : requestSections())
            if (!s.name.empty()) sectionNames.push_back(s.name);
        for (const RequestField& f : requestFields())
            if (f.section.empty()) topFields.push_back(f.name);
        for (const auto& [k, node] : root_) {
            const std::string_view key = k.str();
            if (std::find(topFields.begin(), topFields.end(), key) != topFields.end()) continue;
            // TOML allows a quoted empty key, and the empty name belongs to the top level in the
            // table of sections, so such a key must not be looked up as a section.
            const RequestSection* s = key.empty() ? nullptr : findRequestSection(key);
            if (s) {
                // Tested before is_table(), since an array of tables is not a table and would
                // otherwise get the less helpful message below.
                if (node.is_array_of_tables())
                    throw RequestError("[[" + std::string(key) + "]]: a section is written with single brackets, [" +
                                       std::string(key) + "], and only once");
                if (!node.is_table())
                    throw RequestError(std::string(key) + " = " + source_.quote(node) + ": needs a table, written [" +
                                       std::string(key) + "] on a line of its own with its fields below it");
                if (!readsIn(s->modes, mode_))
                    throw RequestError("[" + std::string(key) + "] is not read by mode = \"" +
                                       std::string(requestModeName(mode_)) +
                                       "\": remove it, or choose a mode that reads it (tarn fields MODE)");
                continue;
            }
            // From here on the key is unknown. Whether its value is a table decides if it is
            // treated as a misspelt section or a misspelt field.
            if (const toml::table* t = node.as_table()) {
                const auto near = nearestSection(key, *t, sectionNames);
                throw RequestError("[" + std::string(key) + "]: unknown section" +
                                   (near ? "; did you mean [" + *near + "]?" : "; the sections are " + list(sectionNames)));
            }
            // Catches a section's field written above its header, as in search = true at the top,
            // which belongs in [keys]. For a name that several sections share, such as range, the
            // first one in the table is named.
            for (const RequestField& f : requestFields())
                if (f.name == key && !f.section.empty())
                    throw RequestError(std::string(key) + ": unknown field at the top level; " + std::string(key) +
                                       " belongs in [" + std::string(f.section) + "], below that header");
            const auto near = tarn_tools::nearestName(key, topFields);
            throw RequestError(std::string(key) + ": unknown field" +
                               (near ? "; did you mean " + *near + "?" : "; the top level holds only mode"));
        }
    }

    static std::string list(const std::vector<std::string_view>& names) {
        std::string s;
        for (std::string_view n : names) s.append(s.empty() ? "" : ", ").append(n);
        return s;
    }

    // The nearest section by name; among equally near ones, the one that
    // knows the most of the table's fields.
    static std::optional<std::string> nearestSection(std::string_view key, const toml::table& given,
                                                     const std::vector<std::string_view>& sections) {
        const auto near = tarn_tools::nearestName(key, sections);
        if (!near) return near;
        // nearestName gives a single name; its distance is used to find the other sections that
        // are just as near.
        const std::size_t distance = tarn_tools::editDistance(key, *near);
        std::optional<std::string> best;
        std::size_t bestKnown = 0;
        for (std::string_view s : sections) {
            if (tarn_tools::editDistance(key, s) != distance) continue;
            std::size_t known = 0;
            for (const auto& [k, v] : given) known += findRequestField(s, k.str()) ? 1 : 0;
            // The strict comparison keeps the earlier section when two know equally many fields.
            // The test on best lets the first candidate in even when it knows none.
            if (!best || known > bestKnown) {
                best = std::string(s);
                bestKnown = known;
            }
        }
        return best;
    }

    // Without dates.to the search covers the single day dates.from. The first three values are the
    // year, month and day of the first day, the last three those of the last.
    void dates(TomlSection s) {
        const auto from = s.day("from");
        const auto to = s.has("to") ? s.day("to") : from;
        a_.dateRange = {from[0], from[1], from[2], to[0], to[1], to[2]};
        s.finish();
    }

    // The three lower ends come first, then the three upper ends: hours 1 to 2, minutes 0 to 59
    // and seconds 5 to 10 become 1, 0, 5, 2, 59, 10. TomlNaming reads the pairs back by the same
    // layout.
    void time(TomlSection s) {
        const auto h = s.range("hours");
        const auto m = s.range("minutes");
        const auto sec = s.range("seconds");
        a_.timeRange = {int32_t(h.first),  int32_t(m.first),  int32_t(sec.first),
                        int32_t(h.second), int32_t(m.second), int32_t(sec.second)};
        s.finish();
    }

    void keys(TomlSection s) {
        const bool search = s.boolean("search");
        // Whether a field was given is recorded apart from its value, because the checks below
        // must tell a field left out from one written with its default value.
        const bool hasAllowed = s.has("allowed"), hasForbidden = s.has("forbidden");
        const bool hasRule = s.has("skip_opposite_directions");
        const std::set<int> allowed = s.keys("allowed");
        const std::set<int> forbidden = s.keys("forbidden");
        const bool skipOpposites = s.boolean("skip_opposite_directions");
        s.finish();
        // When several of these fields are given, the message names just the first, in the order
        // allowed, forbidden, skip_opposite_directions.
        if (!search && (hasAllowed || hasForbidden || hasRule)) {
            const char* field = hasAllowed ? "allowed" : hasForbidden ? "forbidden" : "skip_opposite_directions";
            throw RequestError(std::string("keys.") + field +
                               " is read only with keys.search = true (without it, no key is held)");
        }
        if (hasAllowed && hasForbidden)
            throw RequestError(
                "keys.allowed and keys.forbidden: give one of them (the keys not listed take the other)");
        a_.keySearch = search;
        // Clears the eleven rule bytes first, so that a request without a key search leaves them
        // all 0.
        a_.keyRules = {};
        if (!search) return;
        for (int bit = 0; bit < 10; ++bit) {
            // With allowed, only the listed keys get 1; otherwise all but the forbidden ones do.
            // Listing bits 0 and 3 as allowed sets those two bytes, listing them as forbidden sets
            // the other eight, and giving neither field sets all ten.
            const bool ok = hasAllowed ? allowed.count(bit) > 0 : forbidden.count(bit) == 0;
            a_.keyRules[static_cast<std::size_t>(bit)] = ok ? 1 : 0;
        }
        // Byte 10 is not a key: it carries the rule on opposite directions.
        a_.keyRules[10] = skipOpposites ? 1 : 0;
    }

    void timer0(TomlSection s) {
        const auto r = s.range("range");
        a_.timer0Min = int32_t(r.first);
        a_.timer0Max = int32_t(r.second);
        a_.minTimer0Hits = int32_t(s.integer("min_hits"));
        s.finish();
    }

    // Keeps the low 32 bits as a bit pattern, so a word written as 0xFFFFFFFF is stored as -1.
    static int32_t word(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

    void message(TomlSection s) {
        // prefixKind is the index of the word: set-0 0 ... base 5.
        const auto kind = static_cast<int32_t>(s.choice("prefix"));
        a_.prefixKind = kind;
        const bool hasWords = s.has("prefix_words"), hasBase = s.has("prefix_base");
        const auto words = s.numbers("prefix_words");
        // The loop has no bound of its own: it relies on numbers() returning no more entries than
        // prefixWords holds.
        for (std::size_t i = 0; i < words.size(); ++i) a_.prefixWords[i] = word(words[i]);
        a_.prefixBase = word(s.integer("prefix_base"));
        // These four checks tie the two optional fields to the prefix kind in both directions:
        // kind 2 needs prefix_words, kind 5 needs prefix_base, and either field is refused with
        // another kind.
        if (kind == 2 && !hasWords)
            throw RequestError("message.prefix = \"words\" needs message.prefix_words (five words)");
        if (kind == 5 && !hasBase) throw RequestError("message.prefix = \"base\" needs message.prefix_base");
        if (kind != 2 && hasWords)
            throw RequestError("message.prefix_words is read only with message.prefix = \"words\"");
        if (kind != 5 && hasBase) throw RequestError("message.prefix_base is read only with message.prefix = \"base\"");
        a_.word5High = int32_t(s.integer("word5_high"));
        a_.messageWord6 = word(s.integer("word6"));
        a_.messageWord7 = word(s.integer("word7"));
        // The parameter has the opposite sense of the field: afternoon_flag = true is stored as 0.
        a_.noPmBit = s.boolean("afternoon_flag") ? 0 : 1;
        s.finish();
    }

    void positions(TomlSection s) {
        const auto r = s.range("range");
        a_.advanceMin = int32_t(r.first);
        a_.advanceMax = int32_t(r.second);
        s.finish();
    }

    void frames(TomlSection s) {
        const auto r = s.range("range");
        a_.ivFrameMin = int32_t(r.first);
        a_.ivFrameMax = int32_t(r.second);
        a_.ivOrderShifted = s.boolean("shifted_order");
        s.finish();
    }

    // Upper bounds go into the first six entries and lower bounds into the last six, the reverse
    // of how a range is written. H = [30, 31] puts 31 in entry 0 and 30 in entry 6.
    void ivs(TomlSection s) {
        static const char* const stats[] = {"H", "A", "B", "C", "D", "S"};
        for (std::size_t i = 0; i < 6; ++i) {
            const auto r = s.range(stats[i]);
            a_.ivBounds[i] = int32_t(r.second);
            a_.ivBounds[6 + i] = int32_t(r.first);
        }
        // "any" is word 0, -1 as timecalc's "any type".
        a_.hiddenPowerType = int32_t(s.named("hidden_power"));
        a_.hiddenPowerMin = int32_t(s.integer("hidden_power_min"));
        s.finish();
    }

    void window(TomlSection s) {
        a_.percentBand = int32_t(s.named("band"));  // "any" is -1
        a_.thresholdClass = static_cast<int32_t>(s.choice("threshold"));
        const auto groups = s.numbers("groups");
        // An empty list would leave the mask at 0.
        if (groups.empty()) throw RequestError("window.groups = []: no position could ever pass; list groups 0 to 3");
        a_.groupMask = 0;
        // Sets one bit for each group, so groups = [0, 2] gives 1 + 4 = 5. A group listed twice
        // changes nothing.
        for (int64_t g : groups) a_.groupMask |= 1 << g;
        s.finish();
    }

    void pattern(TomlSection s) {
        // Variant 1 is stored as 1 and the other as 0, the opposite of inheritance.variant.
        a_.patternVariant = s.integer("variant") == 1 ? 1 : 0;
        s.finish();
    }

    void shuffle(TomlSection s) {
        const auto wanted = s.numbers("wanted");
        a_.wantedDraws = {};
        // Draws are stored one higher, so that draw 0 differs from an unused entry, which stays 0:
        // wanted = [0, 5] becomes 1, 6 and then zeros.
        for (std::size_t i = 0; i < wanted.size(); ++i) a_.wantedDraws[i] = int32_t(wanted[i] + 1);
        a_.runLength = int32_t(s.integer("run"));
        s.finish();
        // A run of length r spans r + 1 positions, and the range includes both ends. With
        // positions 10 to 12, a run of 2 fits exactly, while a run of 3 would need four positions
        // and is refused. This relies on positions() having stored the range.
        if (a_.runLength > a_.advanceMax - a_.advanceMin)
            throw RequestError("shuffle.run = " + std::to_string(a_.runLength) + " with positions.range = " +
                               pair(a_.advanceMin, a_.advanceMax) + ": a run of " + std::to_string(a_.runLength + 1) +
                               " positions does not fit in the range, so no line could be written");
    }

    // A nature field: nature k as k + 1, "any" as 0.
    static int32_t natureWanted(int64_t named) { return named >= 0 ? int32_t(named + 1) : 0; }

    void lcgIv(TomlSection s) {
        a_.natureOffset = int32_t(s.integer("nature_offset"));
        a_.natureWanted = natureWanted(s.named("nature"));
        a_.lcgPidKind = static_cast<int32_t>(s.choice("rare_test"));
        // Asked separately because the integers read below do not show whether the request gave
        // them.
        const bool hasIds = s.has("id_a") || s.has("id_b");
        a_.lcgIdA = int32_t(s.integer("id_a"));
        a_.lcgIdB = int32_t(s.integer("id_b"));
        s.finish();
        // Kind 0 reads no ids, so giving either one is an error rather than a setting without
        // effect.
        if (hasIds && a_.lcgPidKind == 0)
            throw RequestError(
                "lcg-iv.id_a and id_b are read only with lcg-iv.rare_test = \"low-byte-scaled\" or \"word\"");
    }

    void ivPid(TomlSection s) {
        // The choice counts from 0 but the parameter from 1.
        a_.pidRule = static_cast<int32_t>(s.choice("rule")) + 1;  // minus-one 1, word 2, bit-flip 3
        const bool hasNature = s.has("nature");
        a_.pidNature = natureWanted(s.named("nature"));
        a_.topBitRule = s.boolean("top_bit_rule");
        s.finish();
        // Only a nature that was actually written is refused with rule 1; leaving the field out is
        // fine.
        if (hasNature && a_.pidRule == 1)
            throw RequestError("iv-pid.nature is read only with iv-pid.rule = \"word\" or \"bit-flip\"");
    }

    void inheritance(TomlSection s) {
        const auto first = s.numbers("first_parent");
        const auto second = s.numbers("second_parent");
        // Reads six values from each list without looking at the sizes, so numbers() must return
        // six for both. The first parent fills entries 0 to 5, the second 6 to 11.
        for (std::size_t i = 0; i < 6; ++i) {
            a_.parentIvs[i] = int32_t(first[i]);
            a_.parentIvs[6 + i] = int32_t(second[i]);
        }
        // natureRule: -1 any, 0 the top-bit rule, k + 1 for nature k.
        const int64_t nature = s.named("nature");
        // named() gives -1 for any and -2 for the top-bit rule, and the parameter uses other
        // codes: -1 stays -1, -2 becomes 0, and nature 0 becomes 1.
        a_.natureRule = nature == -1 ? -1 : nature == -2 ? 0 : int32_t(nature + 1);
        // abilitySlot: any 0, slot 1 or 2, threshold 3.
        const int64_t ability = s.named("ability");
        // Here any is 0, unlike in natureRule: -1 becomes 0, -2 becomes 3, and slots 1 and 2 pass
        // through unchanged.
        a_.abilitySlot = ability == -1 ? 0 : ability == -2 ? 3 : int32_t(ability);
        a_.genderClass = static_cast<int32_t>(s.choice("gender"));
        // Variant 1 is stored as 0 and variant 2 as 1.
        a_.inheritanceVariant = s.integer("variant") == 1 ? 0 : 1;
        rareTest_ = s.boolean("rare");
        // readMode() cleared this flag for the inheritance mode. With rare = true it is set beside
        // inheritanceMode, so two mode flags can be on at once.
        a_.ivPidMode = rareTest_ ? 1 : 0;
        s.finish();
        // Compares the stored codes: ability 3 is the threshold, and inheritanceVariant 0 is the
        // request's variant 1.
        if (a_.abilitySlot == 3 && a_.inheritanceVariant == 0)
            throw RequestError(
                "inheritance.ability = \"threshold\" tests the ability word of variant 2 only: set "
                "inheritance.variant = 2");
    }

    // The ids are read in the iv-pid mode, and in the inheritance mode only when rare = true was
    // given. The table of sections works by mode alone and cannot express that second condition,
    // so it is checked here.
    void rare() {
        const bool readsRare = mode_ == Mode::IvPid || (mode_ == Mode::Inheritance && rareTest_);
        TomlSection s = section("rare");
        if (!readsRare) {
            // topLevel() has already refused [rare] in a mode whose table entry does not list it.
            if (root_.get("rare"))
                throw RequestError("[rare] is read only with inheritance.rare = true in mode = \"inheritance\"");
            return;
        }
        a_.idA = int32_t(s.integer("id_a"));
        a_.idB = int32_t(s.integer("id_b"));
        s.finish();
    }

    const toml::table& root_;
    const SourceText& source_;
    tarn_tools::TimecalcArgs& a_;
    Mode mode_ = Mode::Iv;
    bool rareTest_ = false;
};

// The TOML fields of the checks that span several fields.
class TomlNaming final : public RequestNaming {
public:
    // Builds the text from the stored parameters, not from the source, so ranges are put back into
    // the order and form a request uses. Values that came from defaults are shown too.
    std::string describe(CheckSubject subject, const tarn_tools::TimecalcArgs& a) const override {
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
            // The one range shown in hexadecimal.
            case S::Timer0: return "timer0.range = " + pair(a.timer0Min, a.timer0Max, true);
            case S::Timer0Hits: return "timer0.min_hits = " + std::to_string(a.minTimer0Hits);
            case S::Positions: return "positions.range = " + pair(a.advanceMin, a.advanceMax);
            case S::IvFrames:
                // Only the low byte of ivOrderShifted decides whether the shifted order is
                // mentioned.
                return "frames.range = " + pair(a.ivFrameMin, a.ivFrameMax) +
                       ((a.ivOrderShifted & 0xFF) == 1 ? " with frames.shifted_order = true" : "");
            case S::NatureOffset:
                return "lcg-iv.nature_offset = " + std::to_string(a.natureOffset) +
                       " with positions.range = " + pair(a.advanceMin, a.advanceMax);
            // Any subject without a case above is taken as a stat bound. The six bound subjects
            // must therefore be consecutive from IvBoundH in the order of stats, and a new subject
            // needs its own case, or the index leaves the array. For B the index is 2, and the
            // text shows entries 8 and 2 as lower and upper bound.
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

// Works the mode out from the flags again, then passes it to the overload that takes a
// RequestMode.
std::string_view requestModeName(const tarn_tools::TimecalcArgs& a) { return requestModeName(requestModeOf(a)); }

// Goes from bytes to parsed table to parameters to the joint checks, and stops at the first stage
// that fails. On each false return, error holds the message and args is as the caller left it.
bool readRequestToml(std::string_view text, tarn_tools::TimecalcArgs& args, std::string& error) {
    // Has to come before the parser, so that a wrong encoding is reported by name.
    if (auto problem = requestTextProblem(text)) {
        error = *problem;
        return false;
    }
    text = withoutUtf8Bom(text);
    // Built from the same stripped text that the parser gets, so that a line number in a parse
    // error refers to the same line in both.
    const SourceText source(text);
    toml::table root;
    try {
        root = toml::parse(text, std::string_view("request"));
    } catch (const toml::parse_error& e) {
        error = explainTomlParseError(source, e.source().begin.line, e.description());
        return false;
    }
    // Reading goes into a local, because TomlRequest can throw after it has stored some of the
    // fields.
    tarn_tools::TimecalcArgs read;
    try {
        TomlRequest(root, source, read).read();
    } catch (const RequestError& e) {
        error = e.what();
        return false;
    }
    static const TomlNaming naming;
    // Runs once all sections are in, as its checks join several parameters; naming supplies the
    // TOML field names for its messages.
    if (!checkRequest(read, naming, error)) return false;
    args = read;
    return true;
}

}  // namespace tarn_request
