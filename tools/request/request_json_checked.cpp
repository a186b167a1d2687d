#include "request/request_json_checked.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "common/nearest_name.hpp"
#include "request/request_file.hpp"
#include "request/request_text.hpp"

namespace tarn_request {
namespace {

struct Parameter {
    std::string_view name;
    std::size_t count;        // 1 for a scalar
    std::string_view layout;  // what the values of an array are, in order
};

// The 49 search parameters of timecalc with their value counts.
constexpr std::array<Parameter, 49> kParameters = {{
    {"windowMode", 1, ""},
    {"lcgIvMode", 1, ""},
    {"patternMode", 1, ""},
    {"shuffleMode", 1, ""},
    {"inheritanceMode", 1, ""},
    {"ivPidMode", 1, ""},
    {"keySearch", 1, ""},
    {"dateRange", 6, "start year, month, day, end year, month, day"},
    {"advanceMin", 1, ""},
    {"advanceMax", 1, ""},
    {"ivFrameMin", 1, ""},
    {"ivFrameMax", 1, ""},
    {"timeRange", 6, "first hour, minute, second, last hour, minute, second"},
    {"keyRules", 11,
     "one byte per key A, B, Select, Start, Right, Left, Up, Down, R, L, then the opposite-directions rule"},
    {"prefixKind", 1, ""},
    {"prefixBase", 1, ""},
    {"prefixWords", 5, "the five leading message words"},
    {"word5High", 1, ""},
    {"timer0Min", 1, ""},
    {"timer0Max", 1, ""},
    {"minTimer0Hits", 1, ""},
    {"messageWord7", 1, ""},
    {"messageWord6", 1, ""},
    {"noPmBit", 1, ""},
    {"ivBounds", 12, "greatest H, A, B, C, D, S, then least H, A, B, C, D, S"},
    {"hiddenPowerType", 1, ""},
    {"hiddenPowerMin", 1, ""},
    {"ivOrderShifted", 1, ""},
    {"natureOffset", 1, ""},
    {"natureWanted", 1, ""},
    {"lcgPidKind", 1, ""},
    {"lcgIdA", 1, ""},
    {"lcgIdB", 1, ""},
    {"percentBand", 1, ""},
    {"thresholdClass", 1, ""},
    {"groupMask", 1, ""},
    {"wantedDraws", 6, "six wanted numbers plus one, 0 for none"},
    {"runLength", 1, ""},
    {"patternVariant", 1, ""},
    {"parentIvs", 12, "first parent's H, A, B, C, D, S, then the second parent's"},
    {"natureRule", 1, ""},
    {"abilitySlot", 1, ""},
    {"genderClass", 1, ""},
    {"inheritanceVariant", 1, ""},
    {"idA", 1, ""},
    {"idB", 1, ""},
    {"pidRule", 1, ""},
    {"pidNature", 1, ""},
    {"topBitRule", 1, ""},
}};

constexpr std::array<std::string_view, 6> kCells = {"progressOut", "resultCountOut", "continueFlag",
                                                    "yearOut",     "monthOut",       "dayOut"};

const Parameter* findParameter(std::string_view name) {
    for (const Parameter& p : kParameters)
        if (p.name == name) return &p;
    return nullptr;
}

std::string unknownName(const std::string& name) {
    std::vector<std::string_view> known;
    for (const Parameter& p : kParameters) known.push_back(p.name);
    std::string message = "unknown parameter \"" + name + "\"";
    if (const auto near = tarn_tools::nearestName(name, known)) message += "; did you mean \"" + *near + "\"?";
    return message;
}

// One value as a whole number in [lowest, highest]; the message names the
// parameter and, for an array, the element.
int32_t wholeNumber(const nlohmann::json& v, const std::string& where, int64_t lowest, int64_t highest) {
    const std::string range = std::to_string(lowest) + " to " + std::to_string(highest);
    if (v.is_number_integer()) {
        const bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(highest)
                                                 : v.get<int64_t>() >= lowest && v.get<int64_t>() <= highest;
        if (fits) return static_cast<int32_t>(v.get<int64_t>());
        throw std::runtime_error(where + " = " + v.dump() + ": a value is a whole number from " + range);
    }
    if (v.is_number_float()) {
        // Integers past 64 bits arrive as floating point; 31.0 is whole but
        // written as a fraction.
        const double d = v.get<double>();
        if (std::fabs(d) >= 9.2e18)
            throw std::runtime_error(where + " = " + v.dump() + ": the number is too large; a value is a whole number from " +
                                     range);
        if (std::floor(d) == d)
            throw std::runtime_error(where + " = " + v.dump() +
                                     ": a whole number is written without a decimal point, as " +
                                     std::to_string(static_cast<int64_t>(d)) + " (a value is " + range + ")");
    }
    const std::string kind = v.is_number_float() ? "a fraction"
                             : v.is_boolean()    ? "true or false"
                             : v.is_string()     ? "a string"
                             : v.is_array()      ? "an array"
                             : v.is_object()     ? "an object"
                                                 : "null";
    throw std::runtime_error(where + " = " + v.dump() + ": " + kind + " where a whole number from " + range +
                             " is needed");
}

void readParameter(const Parameter& p, const nlohmann::json& value, tarn_tools::TimecalcArgs& args) {
    const std::string name(p.name);
    const bool bytes = p.name == "keyRules";
    const int64_t lowest = bytes ? 0 : std::numeric_limits<int32_t>::min();
    const int64_t highest = bytes ? 255 : std::numeric_limits<int32_t>::max();
    std::vector<int64_t> values;
    if (p.count == 1) {
        values.push_back(wholeNumber(value, name, lowest, highest));
    } else {
        if (!value.is_array() || value.size() != p.count)
            throw std::runtime_error(name + " = " + value.dump() + ": needs an array of " + std::to_string(p.count) +
                                     " whole numbers (" + std::string(p.layout) + ")" +
                                     (value.is_array() ? ", got " + std::to_string(value.size()) : ""));
        for (std::size_t i = 0; i < value.size(); ++i)
            values.push_back(wholeNumber(value[i], name + "[" + std::to_string(i) + "]", lowest, highest));
    }
    args.set(name, values);
}

// The most values of any parameter's array: a longer array is refused as it
// is read, so that no array grows past that while the text is parsed (the
// reader then checks each array's own count).
std::size_t longestArray() {
    std::size_t longest = 0;
    for (const Parameter& p : kParameters) longest = std::max(longest, p.count);
    return longest;
}

// Parses the text, refusing a name given twice in one object (the JSON
// library would keep the last silently) and an array longer than its place
// allows, as soon as its value past the limit is read.
nlohmann::json parseWithoutDuplicates(const std::string& text) {
    struct Open {
        bool array;
        std::string name;                // an object's last key; an array's parameter
        std::set<std::string> names;     // an object's keys so far
        std::size_t values = 0;          // an array's values so far
    };
    std::vector<Open> open;
    std::string twice;
    const auto countValue = [&open] {
        if (open.empty() || !open.back().array) return;
        Open& a = open.back();
        if (++a.values <= longestArray()) return;
        const Parameter* p = findParameter(a.name);
        throw std::runtime_error(
            (a.name.empty() ? std::string("an array") : a.name) + " holds more than " + std::to_string(longestArray()) +
            " values, more than any parameter takes" +
            (p && p->count > 1 ? " (" + a.name + " takes " + std::to_string(p->count) + ": " + std::string(p->layout) + ")"
                               : ""));
    };
    const nlohmann::json::parser_callback_t note = [&](int, nlohmann::json::parse_event_t event,
                                                       nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        switch (event) {
            case E::object_start: open.push_back(Open{false, {}, {}}); break;
            case E::array_start:
                // Only a parameter's own array takes its count; one inside another array does not.
                open.push_back(Open{true, !open.empty() && !open.back().array ? open.back().name : "", {}});
                break;
            case E::key:
                if (!open.empty()) {
                    Open& o = open.back();
                    o.name = parsed.get<std::string>();
                    if (!o.names.insert(o.name).second && twice.empty()) twice = o.name;
                }
                break;
            case E::object_end:
            case E::array_end:
                if (!open.empty()) open.pop_back();
                countValue();
                break;
            case E::value: countValue(); break;
        }
        return true;
    };
    nlohmann::json j = nlohmann::json::parse(text, note);
    if (!twice.empty())
        throw std::runtime_error("\"" + twice + "\" is given twice: keep one (JSON would take the last silently)");
    return j;
}

// A parse error as a message: a comment is named as one, since JSON takes none.
std::string parseErrorText(const std::string& text, const nlohmann::json::parse_error& e) {
    const std::size_t at = std::min(e.byte > 0 ? e.byte - 1 : 0, text.size());
    const std::size_t lineStart = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    std::size_t first = lineStart;
    while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) ++first;
    if (text.compare(first, 2, "//") == 0 || text.compare(first, 2, "/*") == 0 || text.compare(first, 1, "#") == 0 ||
        text.compare(at, 1, "/") == 0 || text.compare(at, 1, "#") == 0)
        return "not JSON: JSON takes no comments (a TOML request, ending in .toml, does: # ...); line " +
               std::to_string(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(first), '\n') + 1);
    // "[json.exception.parse_error.101] parse error at line 1, column 16: ..."
    // reads "not JSON: line 1, column 16: ...".
    std::string_view what = e.what();
    if (what.starts_with("[json.exception.")) {
        const std::size_t close = what.find("] ");
        if (close != std::string_view::npos) what.remove_prefix(close + 2);
    }
    if (what.starts_with("parse error at ")) what.remove_prefix(std::string_view("parse error at ").size());
    return "not JSON: " + std::string(what);
}

// What the TOML form requires too: the days and the Timer0 values. Left to
// timecalc's defaults (2013-01-01, Timer0 0) they search one value the
// console almost surely never had, so a request without them is far more
// likely a mistake (`{}`, a file cut short) than a wish: refused, naming
// every one that is missing.
constexpr std::array<std::string_view, 3> kRequired = {"dateRange", "timer0Min", "timer0Max"};

std::string missingRequired(const nlohmann::json& request) {
    std::vector<std::string_view> missing;
    for (const std::string_view name : kRequired)
        if (!request.contains(name)) missing.push_back(name);
    if (missing.empty()) return "";
    std::string names;
    for (std::size_t i = 0; i < missing.size(); ++i)
        names.append(i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ").append(missing[i]);
    return "an incomplete request: " + names + (missing.size() == 1 ? " is" : " are") +
           " missing (a request names the days and the Timer0 values it searches)";
}

}  // namespace

bool readRequestJsonChecked(const std::string& text, tarn_tools::TimecalcArgs& args, std::string& error) {
    if (auto problem = requestTextProblem(text)) {
        error = *problem;
        return false;
    }
    nlohmann::json j;
    try {
        j = parseWithoutDuplicates(std::string(withoutUtf8Bom(text)));
    } catch (const nlohmann::json::parse_error& e) {
        error = parseErrorText(std::string(withoutUtf8Bom(text)), e);
        return false;
    } catch (const nlohmann::json::out_of_range& e) {
        // A number beyond a double's range (1e990): refused like any text
        // that is not a request, never thrown past the reader.
        error = std::string("a number too large for any parameter (a value is a whole number from -2147483648 to "
                            "2147483647): ") +
                e.what();
        return false;
    } catch (const std::runtime_error& e) {
        error = e.what();
        return false;
    }
    if (!j.is_object()) {
        error = "a request is a JSON object of timecalc's parameter names";
        return false;
    }
    tarn_tools::TimecalcArgs read;
    try {
        for (const auto& [name, value] : j.items()) {
            if (const Parameter* p = findParameter(name)) {
                readParameter(*p, value, read);
            } else if (std::find(kCells.begin(), kCells.end(), name) == kCells.end()) {
                throw std::runtime_error(unknownName(name));
            }
        }
    } catch (const std::runtime_error& e) {
        error = e.what();
        return false;
    }
    // Before the checks, which would judge the defaults in the place of
    // what is missing ("timer0Min = 3193, timer0Max = 0").
    if (const std::string missing = missingRequired(j); !missing.empty()) {
        error = missing;
        return false;
    }
    if (!checkRequest(read, error)) return false;
    args = read;
    return true;
}

}  // namespace tarn_request
