// Bad requests, TOML and JSON: each is refused with one message that names
// the field as the user wrote it, the value and what is allowed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "request/request_file.hpp"
#include "request/request_json_checked.hpp"
#include "request/request_text.hpp"
#include "support/unique_temp_dir.hpp"

namespace tarn_request {
namespace {

// The least a TOML request needs; cases add sections or fields after it.
// Position modes get positions unless the case gives them.
std::string toml(const std::string& mode, const std::string& more = "") {
    // Every mode but iv gets positions, an unknown one such as "windows" included. They are left
    // out when the case brings its own, because TOML does not allow the same table twice. The
    // check is a plain text search, so "[positions]" anywhere in `more`, even in a comment, counts
    // as given.
    const bool positions = mode != "iv" && more.find("[positions]") == std::string::npos;
    return "mode = \"" + mode + "\"\n[dates]\nfrom = 2013-01-02\n[timer0]\nrange = [0xC79, 0xC7B]\n" +
           (positions ? "[positions]\nrange = [0, 20]\n" : "") + more;
}

// A valid JSON request with some parameters replaced.
std::string json(const std::string& more) {
    // 3193 to 3195 is 0xC79 to 0xC7B, the same three Timer0 values the TOML helper gives. Cases
    // lean on that: minTimer0Hits = 4 is one more than there are values, and timer0Min = 3196 lies
    // just above the last.
    auto request = nlohmann::json::parse(R"({"dateRange": [13, 1, 2, 13, 1, 2], "timeRange": [15, 4, 5, 15, 4, 5],
                                             "timer0Min": 3193, "timer0Max": 3195, "ivFrameMax": 5})");
    // `more` is the inside of an object without its braces. update replaces a top-level value
    // whole, so a new dateRange drops the old array instead of merging with it. Since the text is
    // parsed here, this helper cannot produce a repeated name, a comment or broken JSON; the cases
    // for those write their text out by hand.
    request.update(nlohmann::json::parse("{" + more + "}"));
    // dump writes compact text on one line and may respell a number. 18446744073709551616 does not
    // fit 64 bits, so the library holds it as a double and writes it with an exponent; its case
    // therefore looks for the field name and "too large", not for the digits.
    return request.dump();
}

// "[v, v, ..., v]", n values.
std::string manyValues(const std::string& v, std::size_t n) {
    std::string out = "[";
    // The separator goes before each value but the first: "1" three times gives "[1, 1, 1]", and n
    // = 0 gives "[]". The value is put in as it stands, so a string has to bring its own quotes,
    // as "\"Q\"" does, and "[1]" makes an array of arrays.
    for (std::size_t i = 0; i < n; ++i) out += (i ? ", " : "") + v;
    return out + "]";
}

// One request that must be refused, with what its message has to say and must not say. The cases
// are aggregate-initialised, so the order of the fields is the order of the values in each row of
// the table.
struct BadRequest {
    // Only a label: it appears through SCOPED_TRACE when a check on the case fails.
    const char* what;
    // Chooses the reader, readRequestToml or readRequestJsonChecked; the text itself is not
    // inspected to find the format.
    bool isToml;
    // A std::string because a case may hold NUL bytes. The UTF-16 one is built with an explicit
    // length of 6 (a two-byte mark and two characters of two bytes each); a C string would end at
    // its first NUL.
    std::string text;
    std::vector<std::string> fragments;  // all of them in the message
    // The default lets a row stop after its fragments. It is for wording that would mislead: "q"
    // resembles no key, so its message must not offer a "did you mean", and a bad element in a
    // closed array must not be called "not closed".
    std::vector<std::string> absent = {};  // none of them in it
};

// The table is a function-local static, so it and its arrays of up to 100,000 values are built
// once, at the first call, and the reference returned stays valid afterwards.
const std::vector<BadRequest>& badRequests() {
    static const std::vector<BadRequest> cases = {
        // Dates.
        {"29 February of a leap year",
         true,
         "[dates]\nfrom = 2012-02-29\n[timer0]\nrange = 0xC79\n",
         {"dates.from = 2012-02-29", "29 February is never searched"}},
        {"29 February of a common year",
         true,
         "[dates]\nfrom = 2013-02-29\n[timer0]\nrange = 0xC79\n",
         {"line 2", "dates.from = 2013-02-29", "between 1 and 28"}},
        {"a date error quotes the value, not the comment",
         true,
         "[dates]\nfrom = 2013-02-29  # my birthday\n[timer0]\nrange = 0xC79\n",
         {"line 2: dates.from = 2013-02-29: not a date"},
         {"birthday"}},
        {"31 April",
         true,
         "[dates]\nfrom = 2013-04-01\nto = 2013-04-31\n[timer0]\nrange = 0xC79\n",
         {"to = 2013-04-31", "between 1 and 30"}},
        {"month 13", true, "[dates]\nfrom = 2013-13-01\n[timer0]\nrange = 0xC79\n", {"2013-13-01", "month"}},
        {"a year before 2000",
         true,
         "[dates]\nfrom = 1999-12-31\n[timer0]\nrange = 0xC79\n",
         {"dates.from = 1999-12-31", "2000 to 2099"}},
        {"first day after the last",
         true,
         "[dates]\nfrom = 2013-05-07\nto = 2013-05-06\n[timer0]\nrange = 0xC79\n",
         {"dates.from = 2013-05-07, dates.to = 2013-05-06", "first day is after the last"}},
        {"a date in quotes",
         true,
         "[dates]\nfrom = \"2013-01-02\"\n[timer0]\nrange = 0xC79\n",
         {"dates.from = \"2013-01-02\"", "TOML date", "without quotes"}},
        {"no date", true, "[timer0]\nrange = 0xC79\n", {"dates.from is missing"}},
        {"JSON: 29 February",
         false,
         json(R"("dateRange": [12, 2, 29, 12, 3, 1])"),
         {"dateRange = [12, 2, 29, 12, 3, 1]", "29 February"}},
        {"JSON: 31 April", false, json(R"("dateRange": [13, 4, 31, 13, 5, 1])"), {"April has 30 days"}},
        {"JSON: month 13", false, json(R"("dateRange": [13, 13, 1, 13, 13, 1])"), {"a month is 1 to 12"}},
        {"JSON: year 100", false, json(R"("dateRange": [100, 1, 1, 100, 1, 1])"), {"0 to 99 (2000 to 2099)"}},
        {"JSON: first day after the last",
         false,
         json(R"("dateRange": [13, 5, 7, 13, 5, 6])"),
         {"first day is after the last"}},
        // Times.
        {"hour 25", true, toml("iv", "[time]\nhours = [0, 25]\n"), {"time.hours = [0, 25]", "an hour is 0 to 23"}},
        {"minute 60", true, toml("iv", "[time]\nminutes = 60\n"), {"time.minutes = 60", "0 to 59"}},
        {"hours backwards",
         true,
         toml("iv", "[time]\nhours = [10, 9]\n"),
         {"time.hours = [10, 9]", "first hour is after the last"}},
        {"a one-value range out of range",
         true,
         toml("iv", "[time]\nhours = [25]\n"),
         {"time.hours = [25]", "an hour is 0 to 23"}},
        {"a one-value hex range out of range",
         true,
         "[dates]\nfrom = 2013-01-02\n[timer0]\nrange = [0x10000]\n",
         {"timer0.range = [0x10000]", "0x10000 is out of range", "0 to 0xFFFF"}},
        {"a range as a string",
         true,
         toml("iv", "[time]\nhours = \"15\"\n"),
         {"time.hours = \"15\"", "needs [first, last] (two whole numbers) or one whole number, not a string"}},
        {"a section in double brackets",
         true,
         "[dates]\nfrom = 2013-01-02\n[timer0]\nrange = 0\n[[ivs]]\nH = 31\n",
         {"[[ivs]]: a section is written with single brackets, [ivs]"}},
        {"a range of three",
         true,
         toml("iv", "[time]\nseconds = [1, 2, 3]\n"),
         {"time.seconds = [1, 2, 3]", "[first, last]", "got 3 values"}},
        {"JSON: hour 25", false, json(R"("timeRange": [25, 0, 0, 25, 0, 0])"), {"timeRange", "an hour is 0 to 23"}},
        {"JSON: seconds backwards",
         false,
         json(R"("timeRange": [1, 0, 30, 1, 0, 10])"),
         {"first second is after the last"}},
        // Timer0.
        {"Timer0 above 0xFFFF",
         true,
         "[dates]\nfrom = 2013-01-02\n[timer0]\nrange = [0, 70000]\n",
         {"timer0.range = [0, 70000]", "0 to 0xFFFF"}},
        {"Timer0 as a fraction",
         true,
         "[dates]\nfrom = 2013-01-02\n[timer0]\nrange = [0xC79, 3193.7]\n",
         {"timer0.range = [0xC79, 3193.7]", "3193.7 is a fraction", "whole number"}},
        {"Timer0 backwards",
         true,
         "[dates]\nfrom = 2013-01-02\n[timer0]\nrange = [0xC7B, 0xC79]\n",
         {"timer0.range = [0xC7B, 0xC79]", "first Timer0 value is above the last"}},
        {"more Timer0 hits than values",
         true,
         "[dates]\nfrom = 2013-01-02\n[timer0]\nrange = [1, 3]\nmin_hits = 4\n",
         {"timer0.min_hits = 4", "only 3 Timer0 values"}},
        {"no Timer0", true, "[dates]\nfrom = 2013-01-02\n", {"timer0.range is missing"}},
        {"JSON: timer0Max 99999999999",
         false,
         json(R"("timer0Max": 99999999999)"),
         {"timer0Max = 99999999999", "whole number from -2147483648 to 2147483647"}},
        {"JSON: timer0Min 3193.7", false, json(R"("timer0Min": 3193.7)"), {"timer0Min = 3193.7", "a fraction"}},
        {"JSON: a whole number with a point",
         false,
         json(R"("timer0Min": 3193.0)"),
         {"timer0Min = 3193.0", "without a decimal point, as 3193"}},
        {"JSON: a number past 64 bits",
         false,
         json(R"("timer0Max": 18446744073709551616)"),
         {"timer0Max", "too large", "-2147483648 to 2147483647"}},
        {"JSON: timer0Min -5", false, json(R"("timer0Min": -5)"), {"timer0Min = -5", "0 to 65535"}},
        {"JSON: timer0Max 70000", false, json(R"("timer0Max": 70000)"), {"timer0Max = 70000", "0 to 65535"}},
        {"JSON: timer0Min above timer0Max",
         false,
         json(R"("timer0Min": 3196)"),
         {"timer0Min = 3196, timer0Max = 3195", "above the last"}},
        {"JSON: minTimer0Hits beyond the values",
         false,
         json(R"("minTimer0Hits": 4)"),
         {"minTimer0Hits = 4", "only 3 Timer0 values"}},
        // Modes.
        {"an unknown mode", true, toml("windows"), {"mode = \"windows\"", "did you mean \"window\"?"}},
        {"JSON: two modes",
         false,
         json(R"("windowMode": 1, "patternMode": 257)"),
         {"windowMode = 1, patternMode = 257", "one mode"}},
        {"JSON: iv-pid beside window", false, json(R"("windowMode": 1, "ivPidMode": 1)"), {"one mode"}},
        {"a section of another mode",
         true,
         toml("iv", "[window]\nband = 3\n"),
         {"[window] is not read by mode = \"iv\""}},
        {"mode after a section",
         true,
         "[dates]\nfrom = 2013-01-02\nmode = \"iv\"\n[timer0]\nrange = 0\n",
         {"dates.mode", "top of the file"}},
        // Positions and IV frames.
        {"a position past 2800",
         true,
         toml("window", "[positions]\nrange = [0, 2801]\n"),
         {"positions.range = [0, 2801]", "0 to 2800"}},
        {"a negative position",
         true,
         toml("window", "[positions]\nrange = [-5, 10]\n"),
         {"positions.range = [-5, 10]", "0 to 2800"}},
        {"IV frame 619", true, toml("iv", "[frames]\nrange = [0, 619]\n"), {"frames.range = [0, 619]", "618"}},
        {"IV frame 618 in the shifted order",
         true,
         toml("iv", "[frames]\nrange = [0, 618]\nshifted_order = true\n"),
         {"frames.range = [0, 618] with frames.shifted_order = true", "last IV frame is 617"}},
        {"JSON: negative advanceMin",
         false,
         json(R"("windowMode": 1, "advanceMin": -5, "advanceMax": 10)"),
         {"advanceMin = -5", "positions start at 0"}},
        {"JSON: advanceMax 5000", false, json(R"("windowMode": 1, "advanceMax": 5000)"), {"0 to 2800 only"}},
        {"JSON: ivFrameMax 619", false, json(R"("ivFrameMax": 619)"), {"ivFrameMax = 619", "618"}},
        {"JSON: negative ivFrameMin", false, json(R"("ivFrameMin": -1)"), {"IV frames start at 0"}},
        {"JSON: nature word before position 0",
         false,
         json(R"("lcgIvMode": 1, "advanceMin": 2, "advanceMax": 9, "natureOffset": -3)"),
         {"natureOffset = -3 with advanceMin = 2", "before position 0"}},
        // Individual values.
        {"a least value above the greatest",
         true,
         toml("iv", "[ivs]\nA = [31, 30]\n"),
         {"ivs.A = [31, 30]", "least A is above the greatest"}},
        {"a value of 32", true, toml("iv", "[ivs]\nH = 32\n"), {"ivs.H = 32", "0 to 31"}},
        {"a hidden power by an unknown name",
         true,
         toml("iv", "[ivs]\nhidden_power = \"Fira\"\n"),
         {"ivs.hidden_power = \"Fira\"", "\"any\"", "0 to 15", "8 ほのお (Fire)", "did you mean \"Fire\"?"}},
        {"a nature by an unknown name",
         true,
         toml("lcg-iv", "[lcg-iv]\nnature = \"Timd\"\n"),
         {"lcg-iv.nature = \"Timd\"", "10 おくびょう (Timid)", "did you mean \"Timid\"?"}},
        {"a parent's value with a decimal point",
         true,
         toml("inheritance", "[inheritance]\nfirst_parent = [31.0, 0, 0, 0, 0, 0]\nsecond_parent = [0,0,0,0,0,0]\n"),
         {"inheritance.first_parent = [31.0, 0, 0, 0, 0, 0]", "31.0: a whole number is written without a decimal point, as 31"},
         {"fraction"}},
        {"JSON: a bound below its minimum",
         false,
         json(R"("ivBounds": [31, 31, 31, 31, 31, 30, 0, 0, 0, 0, 0, 31])"),
         {"ivBounds", "least S"}},
        // Unknown fields, types and array lengths.
        {"a mistyped field", true, toml("iv", "[time]\nhour = 15\n"), {"time.hour: unknown field", "time.hours?"}},
        {"a mistyped section", true, toml("iv", "[tme]\nhours = 15\n"), {"[tme]: unknown section", "did you mean [time]?"}},
        {"a section named like a field",
         true,
         "[dates]\nfrom = 2013-01-02\n[timer]\nrange = 0xC79\n",
         {"[timer]: unknown section", "did you mean [timer0]?"}},
        {"a field outside its section", true, "hours = 15\n[dates]\nfrom = 2013-01-02\n", {"hours", "belongs in [time]"}},
        {"a mistyped key name",
         true,
         toml("iv", "[keys]\nsearch = true\nallowed = [\"Strat\"]\n"),
         {"keys.allowed = [\"Strat\"]", "not a key", "\"Start\""}},
        {"every bad key name at once",
         true,
         toml("iv", "[keys]\nsearch = true\nforbidden = [\"Strat\", \"A\", \"Selct\", 3]\n"),
         {"\"Strat\" (did you mean \"Start\"?), \"Selct\" (did you mean \"Select\"?) and 3 are not keys"}},
        {"a one-letter key name like none",
         true,
         toml("iv", "[keys]\nsearch = true\nforbidden = [\"q\"]\n"),
         {"\"q\" is not a key"},
         {"did you mean"}},
        {"a key listed twice",
         true,
         toml("iv", "[keys]\nsearch = true\nallowed = [\"A\", \"a\"]\n"),
         {"keys.allowed = [\"A\", \"a\"]", "\"a\" is listed twice"}},
        {"keys without the search",
         true,
         toml("iv", "[keys]\nallowed = [\"A\"]\n"),
         {"keys.allowed", "keys.search = true"}},
        {"a flag as a number",
         true,
         toml("iv", "[frames]\nshifted_order = 1\n"),
         {"frames.shifted_order = 1", "true or false"}},
        {"a section as a value",
         true,
         "ivs = 31\n[dates]\nfrom = 2013-01-02\n[timer0]\nrange = 0\n",
         {"ivs = 31", "needs a table", "[ivs]"}},
        {"five prefix words wanted",
         true,
         toml("iv", "[message]\nprefix = \"words\"\nprefix_words = [1, 2, 3]\n"),
         {"message.prefix_words = [1, 2, 3]", "needs 5 whole numbers", "got 3"}},
        {"a word beyond 32 bits",
         true,
         toml("iv", "[message]\nword6 = 0x100000000\n"),
         {"message.word6 = 0x100000000", "0xFFFFFFFF"}},
        {"a shuffle run longer than the range",
         true,
         toml("shuffle", "[positions]\nrange = [0, 3]\n[shuffle]\nrun = 4\n"),
         {"shuffle.run = 4", "does not fit"}},
        {"a wanted number twice",
         true,
         toml("shuffle", "[shuffle]\nwanted = [7, 7]\n"),
         {"shuffle.wanted = [7, 7]", "7 is listed twice"}},
        {"a group twice", true, toml("window", "[window]\ngroups = [0, 0]\n"), {"window.groups = [0, 0]", "0 is listed twice"}},
        {"a position mode without positions",
         true,
         "mode = \"window\"\n[dates]\nfrom = 2013-01-02\n[timer0]\nrange = 0\n",
         {"positions.range is missing", "(mode window needs it)", "e.g. [positions] range = [0, 300]"}},
        {"no accepted group", true, toml("window", "[window]\ngroups = []\n"), {"window.groups = []"}},
        {"a threshold by number",
         true,
         toml("window", "[window]\nthreshold = 5\n"),
         {"window.threshold = 5", "\"below-5\""}},
        {"rare ids without the rare test",
         true,
         toml("inheritance",
              "[inheritance]\nfirst_parent = [0,0,0,0,0,0]\n"
              "second_parent = [0,0,0,0,0,0]\n[rare]\nid_a = 1\n"),
         {"[rare] is read only with inheritance.rare = true"}},
        {"the ability threshold in variant 1",
         true,
         toml("inheritance",
              "[inheritance]\nfirst_parent = [0,0,0,0,0,0]\nsecond_parent = [0,0,0,0,0,0]\n"
              "ability = \"threshold\"\n"),
         {"inheritance.ability = \"threshold\"", "variant = 2"}},
        {"a parent of five values",
         true,
         toml("inheritance", "[inheritance]\nfirst_parent = [1,2,3,4,5]\nsecond_parent = [0,0,0,0,0,0]\n"),
         {"inheritance.first_parent = [1,2,3,4,5]", "needs 6 whole numbers", "got 5"}},
        {"JSON: an unknown parameter", false, json(R"("timer0Mx": 3)"), {"timer0Mx", "did you mean \"timer0Max\"?"}},
        {"JSON: an array too short",
         false,
         json(R"("ivBounds": [1, 2, 3])"),
         {"ivBounds = [1,2,3]", "array of 12 whole numbers", "got 3"}},
        {"JSON: a flag as true", false, json(R"("keySearch": true)"), {"keySearch = true", "true or false"}},
        {"JSON: a key byte of 256",
         false,
         json(R"("keyRules": [1,1,1,1,1,1,1,1,1,1,256])"),
         {"keyRules[10] = 256", "0 to 255"}},
        {"JSON: not an object", false, "[1, 2]", {"JSON object"}},
        // Without days or Timer0 values a request is far more likely a mistake.
        {"JSON: an empty object",
         false,
         "{}",
         {"an incomplete request: dateRange, timer0Min and timer0Max are missing"}},
        {"JSON: one end of the Timer0 range",
         false,
         R"({"dateRange": [13, 1, 2, 13, 1, 2], "timer0Min": 3193})",
         {"an incomplete request: timer0Max is missing"},
         {"dateRange"}},
        {"JSON: not JSON", false, "{\"timer0Min\": ", {"not JSON: line 1, column "}, {"json.exception", "parse error"}},
        {"TOML: not TOML", true, "mode = \n", {"line 1: mode = : the value after = is missing"}},
        // Text the parsers would misread.
        {"TOML: a missing closing quote",
         true,
         "mode = \"iv\n[dates]\nfrom = 2013-01-02\n",
         {"line 1: mode = \"iv", "no closing quote"}},
        // An array left open is named on its own line, not on the next field's.
        {"TOML: an array without its closing bracket",
         true,
         toml("iv", "[time]\nminutes = [0, 59   # the hour\nseconds = [0, 59]\n"),
         {"line 7: time.minutes = [0, 59: the array is not closed: end it with ]", "line 8 was read"},
         {"seconds"}},
        {"TOML: an array over lines without its closing bracket",
         true,
         toml("iv", "[time]\nminutes = [\n  0,\n  [1, 2],\n  59\n[ivs]\nH = 31\n"),
         {"line 7: time.minutes = [: the array is not closed"}},
        {"TOML: a bad element inside a closed array",
         true,
         toml("iv", "[time]\nminutes = [0, 5 9]\n"),
         {"line 7: time.minutes = [0, 5 9]: expected comma or closing ']'"},
         {"not closed"}},
        {"TOML: a control character in a string",
         true,
         toml("iv", "[ivs]\nhidden_power = \"\x1b[2J\"\n"),
         {"ivs.hidden_power", "holds a control character"},
         {"closing quote"}},
        {"TOML: an escape sequence pasted raw as a field name",
         true,
         "mode = \"iv\"\n\x1b[2J = 1\n",
         {"line 2: \x1b[2J = 1: a control character is written raw on the line: remove it"}},
        {"TOML: a control character in a quoted name",
         true,
         "mode = \"iv\"\n\"\x1b[2J\" = 1\n",
         {"holds a control character"},
         {"closing quote"}},
        {"TOML: a number past 64 bits",
         true,
         toml("iv", "[message]\nword6 = 18446744073709551616\n"),
         {"message.word6 = 18446744073709551616", "64 bits", "a message word is 0 to 0xFFFFFFFF"}},
        {"TOML: a field given twice",
         true,
         toml("iv", "[time]\nhours = 1\nhours = 2\n"),
         {"line 8: time.hours = 2", "time.hours is given twice"}},
        {"UTF-16 with its byte order mark",
         true,
         std::string("\xFF\xFE#\0 \0", 6),
         {"UTF-16", "requests are UTF-8"}},
        {"Shift-JIS", true, "mode = \"iv\"\n# \x82\xA0\x82\xA2\n", {"line 2, column 3", "not UTF-8", "0x82"}},
        {"JSON: Shift-JIS", false, "{\"x\": \"\x82\xA0\"}", {"line 1, column 8", "not UTF-8"}},
        {"JSON: a comment", false, "{\n// the usual\n\"ivFrameMax\": 5}", {"JSON takes no comments", ".toml"}},
        {"JSON: a parameter twice",
         false,
         R"({"timer0Min": 3193, "timer0Max": 3195, "timer0Min": 3194})",
         {"timer0Min", "given twice"}},
        {"JSON: a number beyond a double", false, R"({"advanceMin": 1e990})", {"too large", "1e990", "2147483647"}},
        // Arrays far longer than any field takes: refused by their length,
        // quoted in short (the JSON reader stops at the first value too many).
        {"TOML: hours as a list of 100,000 numbers",
         true,
         toml("iv", "[time]\nhours = " + manyValues("1", 100000) + "\n"),
         {"time.hours = [1, 1, 1", " ...: needs [first, last]", "got 100000 values"}},
        {"TOML: key names far more than the keys",
         true,
         toml("iv", "[keys]\nforbidden = " + manyValues("\"Q\"", 50000) + "\n"),
         {"keys.forbidden = [\"Q\"", "holds at most 10 key names (each key once), got 50000"},
         {"is not a key"}},
        {"JSON: dateRange of 100,000 numbers",
         false,
         json(R"("dateRange": )" + manyValues("1", 100000)),
         {"dateRange holds more than 12 values, more than any parameter takes (dateRange takes 6: "}},
        {"JSON: an unknown name's long array",
         false,
         json(R"("dateRangeX": )" + manyValues("1", 100000)),
         {"dateRangeX holds more than 12 values, more than any parameter takes"},
         {"takes 6"}},
        {"JSON: arrays in an array",
         false,
         json(R"("ivBounds": )" + manyValues("[1]", 100000)),
         {"ivBounds holds more than 12 values"}},
        {"JSON: one value too many is still its parameter's own message",
         false,
         json(R"("dateRange": [13, 1, 2, 13, 1, 2, 3])"),
         {"dateRange = [13,1,2,13,1,2,3]: needs an array of 6 whole numbers", "got 7"}},
    };
    return cases;
}

// Holds both readers to one contract for a bad request: they return false, leave a message in
// `error` and do not touch `args`. The texts go straight to the readers, so no file path stands
// before the message; that prefix belongs to loadRequestFile and is tested further down.
TEST(BadRequests, AreRefusedWithTheFieldTheValueAndWhatIsAllowed) {
    for (const BadRequest& c : badRequests()) {
        SCOPED_TRACE(c.what);
        // New for every case, and given a timer0Min that no row of the table uses. A reader that
        // stored the range before it came upon the error would overwrite 12345 and be caught by
        // the last check of the loop.
        tarn_tools::TimecalcArgs args;
        args.timer0Min = 12345;  // must stay as it was
        std::string error;
        const bool ok = c.isToml ? readRequestToml(c.text, args, error) : readRequestJsonChecked(c.text, args, error);
        // EXPECT and not ASSERT, here and below: a failing case is reported under its label and
        // the loop goes on with the rest of the table.
        EXPECT_FALSE(ok);
        // Fragments are matched as plain substrings, each on its own, so their order in the row
        // says nothing about their order in the message. The whole message is printed on a
        // mismatch.
        for (const std::string& f : c.fragments) EXPECT_NE(error.find(f), std::string::npos) << error;
        for (const std::string& f : c.absent) EXPECT_EQ(error.find(f), std::string::npos) << error;
        // The message quotes no byte that is not UTF-8 text, and no value at a length past reading.
        EXPECT_EQ(requestTextProblem(error), std::nullopt) << error;
        // This matters for the generated arrays: 100,000 times "1, " is about 300,000 characters,
        // so such a message stays under the bound only if it quotes the start of the value. A
        // message that is too long is itself cut to 2000 characters in the report.
        EXPECT_LT(error.size(), 2000u) << error.substr(0, 2000);
        EXPECT_EQ(args.timer0Min, 12345);
    }
}

// Gives each test a directory of its own, since gtest builds a new fixture object per test. It is
// made before the test body and removed with its contents afterwards, so tests may use the same
// file names without meeting each other's files.
class RequestFiles : public ::testing::Test {
protected:
    std::filesystem::path dir =
        tarn::test_support::uniqueTempDir("tarn-request-test-");
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Returns the path as the string to hand to loadRequestFile, so that a test can also compare
    // it with the start of the error message.
    std::string write(const std::string& name, const std::string& text) {
        const auto path = (dir / name).string();
        // Binary mode keeps CR LF, NUL bytes and byte order marks as given, also where text mode
        // would translate line ends. The stream is a temporary, closed at the end of this
        // statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(RequestFiles, TheExtensionChoosesTheFormatAndErrorsNameTheFile) {
    tarn_tools::TimecalcArgs args;
    std::string error;
    EXPECT_TRUE(loadRequestFile(write("a.toml", toml("iv")), args, error)) << error;
    EXPECT_EQ(args.timer0Min, 0xC79);
    // The upper-case ending checks that the extension is matched without regard to case.
    EXPECT_TRUE(loadRequestFile(write("b.JSON", json("")), args, error)) << error;
    EXPECT_EQ(args.timer0Max, 3195);

    const std::string bad = write("bad.toml", toml("iv", "[time]\nhours = 25\n"));
    EXPECT_FALSE(loadRequestFile(bad, args, error));
    // The whole message is compared here, not fragments: the path as it was passed in, the field
    // with its value, then what is allowed. The value is quoted as the file has it, 25, and not as
    // the range [25, 25] that a single number stands for.
    EXPECT_EQ(error, bad + ": time.hours = 25: an hour is 0 to 23");

    // The text is a valid TOML request, so the refusal can only come from the name.
    EXPECT_FALSE(loadRequestFile(write("c.txt", toml("iv")), args, error));
    EXPECT_NE(error.find("ends in .toml"), std::string::npos) << error;
    EXPECT_FALSE(loadRequestFile((dir / "missing.toml").string(), args, error));
    EXPECT_NE(error.find("missing.toml: cannot read"), std::string::npos) << error;
    // A directory may carry a request's extension too. On POSIX systems opening one for reading
    // succeeds and only the read fails, so it is a different case from the missing file above and
    // gets a message of its own.
    std::filesystem::create_directory(dir / "folder.toml");
    EXPECT_FALSE(loadRequestFile((dir / "folder.toml").string(), args, error));
    EXPECT_NE(error.find("folder.toml: is a directory"), std::string::npos) << error;
}

// A file larger than any request is refused by its size before it is read;
// a stream without a size (a device here, standard input alike) after the
// limit's worth of bytes, however long it runs.
TEST_F(RequestFiles, LargerThanAnyRequestIsRefusedBeforeItIsParsed) {
    const std::string request = toml("iv");
    // Fills the request up to exactly kRequestFileLimit bytes, to show that the limit itself is
    // still accepted. The filling is line ends, which TOML reads as blank lines. The subtraction
    // is unsigned and relies on the request, 70 bytes here, being shorter than the limit.
    const std::string padding(kRequestFileLimit - request.size(), '\n');
    tarn_tools::TimecalcArgs args;
    std::string error;
    EXPECT_TRUE(loadRequestFile(write("at-the-limit.toml", request + padding), args, error)) << error;

    // The file's bytes up to its size: a request, then padding.
    const auto sized = [](std::string text, std::size_t size) {
        // resize would also cut a text longer than `size`; the starts used here are far shorter,
        // so it only adds spaces.
        text.resize(size, ' ');
        return text;
    };
    // Each row is a file name, the start of its text and the size as the message shows it. `sizes`
    // below runs in the same order, so the two change together: 1,048,576 + 1 = 1,048,577,
    // 1,048,576 + 10 = 1,048,586, and 20 times 1,048,576 = 20,971,520.
    const char* tooLarge[][3] = {{"over.toml", "", "1,048,577"},
                                 {"over.json", "", "1,048,586"},
                                 {"twenty-mb.toml", "[time]\nhours = [1, 1, 1", "20,971,520"}};
    const std::size_t sizes[] = {kRequestFileLimit + 1, kRequestFileLimit + 10, 20u << 20};
    for (std::size_t i = 0; i < std::size(tooLarge); ++i) {
        const auto& [name, start, shown] = tooLarge[i];
        SCOPED_TRACE(name);
        // An empty start stands for a valid request in the format the name ends in, so that size
        // is the only thing wrong with the file. The 20 MB file begins with an array left open
        // instead: a parser given that text would complain about the array, so getting the size
        // message shows that the size was looked at first.
        const std::string text = *start ? std::string(start) : std::string(name).ends_with(".json") ? json("") : request;
        const std::string path = write(name, sized(text, sizes[i]));
        EXPECT_FALSE(loadRequestFile(path, args, error));
        EXPECT_EQ(error, path + ": " + shown +
                             " bytes, larger than any request (a request file is a few KB; at most 1,048,576 bytes, 1 MB, "
                             "are read)");
    }
    // With an error_code the call reports failure instead of throwing. Where the link cannot be
    // made, the rest of the test is skipped; the checks on ordinary files have run by then.
    std::error_code ec;
    std::filesystem::create_symlink("/dev/zero", dir / "zero.toml", ec);
    if (ec) GTEST_SKIP() << "no symbolic link to /dev/zero: " << ec.message();
    // /dev/zero delivers bytes without end and has no useful size to look up, so the limit has to
    // act while reading; otherwise this call would not return. The total is unknown at that point,
    // which is why the message says "more than" where the ones above give the exact size.
    EXPECT_FALSE(loadRequestFile((dir / "zero.toml").string(), args, error));
    EXPECT_NE(error.find("zero.toml: more than 1,048,576 bytes, larger than any request"), std::string::npos) << error;
}

// Windows editors save with CR LF line ends and a byte order mark, in UTF-8
// (Notepad) or UTF-16 (Notepad's "UTF-16", Windows PowerShell's ">"); a
// request so saved reads as the same request, in both formats.
std::string withCrLf(const std::string& text) {
    std::string out;
    // A CR is put before every LF, even one that already has it, so the input must use plain LF
    // ends, as the toml helper does. The output of json is a single line and comes through
    // unchanged.
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Writes the byte order mark, then two bytes for each character, one of them zero: "m" (0x6D)
// becomes 6D 00 in little-endian order and 00 6D in big-endian. This holds for ASCII only; other
// characters would need a real conversion.
std::string utf16(const std::string& ascii, bool littleEndian) {
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    // The braces build a two-character string from a list of chars, which keeps the NUL. A string
    // literal converted through a pointer would end there and lose a byte.
    for (const char c : ascii) out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
}

TEST_F(RequestFiles, SavedByWindowsEditorsReadTheSame) {
    // The TOML text has an array spread over several lines, with a comment and a trailing comma
    // inside it, so the changed line ends also fall within a value and right after a comment.
    const std::string requests[][2] = {
        {"request.toml", "# a comment\n" + toml("window", "[positions]\nrange = [\n  0,\n  300,  # spread over lines\n]\n"
                                                            "[window]\nband = 6\n")},
        {"request.json", json(R"("ivFrameMax": 7)")}};
    for (const auto& [name, text] : requests) {
        // The yardstick for this text: the same request saved as plain UTF-8 with LF ends. The
        // saved forms are compared with it as a whole, so no expected values need listing here.
        tarn_tools::TimecalcArgs plain;
        std::string error;
        ASSERT_TRUE(loadRequestFile(write("plain-" + name, text), plain, error)) << error;
        // The three forms vary the encoding and the line ends: UTF-8 with its mark and CR LF,
        // little-endian UTF-16 with CR LF, and big-endian UTF-16 with LF. CR LF is put in before
        // the UTF-16 conversion, so that the CR becomes a two-byte unit like every other
        // character.
        const std::pair<const char*, std::string> savedAs[] = {
            {"utf8-bom-crlf-", "\xEF\xBB\xBF" + withCrLf(text)},
            {"utf16le-crlf-", utf16(withCrLf(text), true)},
            {"utf16be-", utf16(text, false)}};
        for (const auto& [prefix, bytes] : savedAs) {
            SCOPED_TRACE(prefix + name);
            // New for each form, so values left by an earlier load cannot make the comparison
            // succeed.
            tarn_tools::TimecalcArgs saved;
            ASSERT_TRUE(loadRequestFile(write(prefix + name, bytes), saved, error)) << error;
            EXPECT_TRUE(saved == plain);
        }
    }
    tarn_tools::TimecalcArgs args;
    std::string error;
    // utf16 gives an even number of bytes: 2 for the mark and 2 for each of the 70 characters, 142
    // here. The added "x" makes it 143 and leaves half a unit at the end, which must be reported
    // as such and not as a TOML error.
    const std::string cut = write("cut.toml", utf16(toml("iv"), true) + "x");
    EXPECT_FALSE(loadRequestFile(cut, args, error));
    EXPECT_EQ(error, cut + ": UTF-16 text cut short (an odd number of bytes)");
}

// The names of the cells are accepted in a JSON request, so the load succeeds, but the values are
// not taken over: the file says 0 and 99, and the arguments hold 1 and 0 afterwards. Both numbers
// in the file differ from the expected ones, so a value carried over would show.
TEST_F(RequestFiles, CellsInAJsonRequestAreTheRunsNotTheRequests) {
    tarn_tools::TimecalcArgs args;
    std::string error;
    ASSERT_TRUE(loadRequestFile(write("cells.json", json(R"("continueFlag": 0, "resultCountOut": 99)")), args, error))
        << error;
    EXPECT_EQ(args.cells.continueFlag, 1);
    EXPECT_EQ(args.cells.resultCountOut, 0);
}

}  // namespace
}  // namespace tarn_request
