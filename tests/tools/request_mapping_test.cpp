// Good TOML requests map onto timecalc's parameters one to one: one case per
// mode sets every field that mode reads, another shows the defaults.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "request/request_file.hpp"
#include "request/request_toml.hpp"

namespace tarn_request {
namespace {

// The 49 search parameters by name, for a comparison that names the one
// that differs.
std::vector<std::pair<std::string, std::vector<int64_t>>> parameters(const tarn_tools::TimecalcArgs& a) {
    // Scalars become one-element vectors and arrays are copied element by element, both widened to
    // int64_t, so that one vector type compares them all and a byte-sized entry prints as a number
    // when a check fails.
    const auto one = [](int32_t v) { return std::vector<int64_t>{v}; };
    const auto many = [](const auto& array) { return std::vector<int64_t>(array.begin(), array.end()); };
    // expectSameParameters pairs the entries of two such lists by position and prints the name, so
    // a parameter missing here is never compared, and a new one needs its own entry.
    return {{"windowMode", one(a.windowMode)},
            {"lcgIvMode", one(a.lcgIvMode)},
            {"patternMode", one(a.patternMode)},
            {"shuffleMode", one(a.shuffleMode)},
            {"inheritanceMode", one(a.inheritanceMode)},
            {"ivPidMode", one(a.ivPidMode)},
            {"keySearch", one(a.keySearch)},
            {"dateRange", many(a.dateRange)},
            {"advanceMin", one(a.advanceMin)},
            {"advanceMax", one(a.advanceMax)},
            {"ivFrameMin", one(a.ivFrameMin)},
            {"ivFrameMax", one(a.ivFrameMax)},
            {"timeRange", many(a.timeRange)},
            {"keyRules", many(a.keyRules)},
            {"prefixKind", one(a.prefixKind)},
            {"prefixBase", one(a.prefixBase)},
            {"prefixWords", many(a.prefixWords)},
            {"word5High", one(a.word5High)},
            {"timer0Min", one(a.timer0Min)},
            {"timer0Max", one(a.timer0Max)},
            {"minTimer0Hits", one(a.minTimer0Hits)},
            {"messageWord7", one(a.messageWord7)},
            {"messageWord6", one(a.messageWord6)},
            {"noPmBit", one(a.noPmBit)},
            {"ivBounds", many(a.ivBounds)},
            {"hiddenPowerType", one(a.hiddenPowerType)},
            {"hiddenPowerMin", one(a.hiddenPowerMin)},
            {"ivOrderShifted", one(a.ivOrderShifted)},
            {"natureOffset", one(a.natureOffset)},
            {"natureWanted", one(a.natureWanted)},
            {"lcgPidKind", one(a.lcgPidKind)},
            {"lcgIdA", one(a.lcgIdA)},
            {"lcgIdB", one(a.lcgIdB)},
            {"percentBand", one(a.percentBand)},
            {"thresholdClass", one(a.thresholdClass)},
            {"groupMask", one(a.groupMask)},
            {"wantedDraws", many(a.wantedDraws)},
            {"runLength", one(a.runLength)},
            {"patternVariant", one(a.patternVariant)},
            {"parentIvs", many(a.parentIvs)},
            {"natureRule", one(a.natureRule)},
            {"abilitySlot", one(a.abilitySlot)},
            {"genderClass", one(a.genderClass)},
            {"inheritanceVariant", one(a.inheritanceVariant)},
            {"idA", one(a.idA)},
            {"idB", one(a.idB)},
            {"pidRule", one(a.pidRule)},
            {"pidNature", one(a.pidNature)},
            {"topBitRule", one(a.topBitRule)}};
}

// The common part every case starts from, and what it maps to.
const std::string kCommon = R"(
[dates]
from = 2013-01-02
to = 2014-03-04
[time]
hours = [9, 10]
minutes = 30
seconds = [5, 6]
[keys]
search = true
forbidden = ["Select", "Start", "L"]
skip_opposite_directions = false
[timer0]
range = [0xC79, 0xC7B]
min_hits = 2
[message]
prefix = "words"
prefix_words = [0x0209A8DC, 0x02039AC9, 0x021FF9B0, 0x021FFA04, 0xFFFFFFFF]
word5_high = 0x60
word6 = 0x1234
word7 = 0x96789ABC
afternoon_flag = false
)";

tarn_tools::TimecalcArgs common() {
    tarn_tools::TimecalcArgs a;
    // Years count from 2000, so 2013-01-02 becomes 13, 1, 2; the first day fills the first three
    // entries and the last day the rest.
    a.dateRange = {13, 1, 2, 14, 3, 4};
    // The least hour, minute and second come first, then the greatest. The single number minutes =
    // 30 fills both ends, which gives 9, 30, 5 and 10, 30, 6.
    a.timeRange = {9, 30, 5, 10, 30, 6};
    a.keySearch = 1;
    // Entries 0 to 9 each stand for one key, 1 where it may be held; entry 10 is
    // skip_opposite_directions. Forbidding Select, Start and L clears entries 2, 3 and 9, and the
    // false flag clears entry 10.
    a.keyRules = {1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0};
    a.timer0Min = 0xC79;
    a.timer0Max = 0xC7B;
    a.minTimer0Hits = 2;
    a.prefixKind = 2;
    a.prefixWords = {0x0209A8DC, 0x02039AC9, 0x021FF9B0, 0x021FFA04, -1};
    a.word5High = 0x60;
    a.messageWord6 = 0x1234;
    // 0x96789ABC is above the largest int32_t, so the cast keeps its bits and the parameter turns
    // negative.
    a.messageWord7 = static_cast<int32_t>(0x96789ABCu);
    // The parameter is the inverse of the TOML field: afternoon_flag = false sets it to 1.
    a.noPmBit = 1;
    return a;
}

// One request and the changes it should make. readRequestToml gets the mode line, kCommon and
// fields in that order; expect then edits a copy of the mode's defaults, so a parameter it does
// not touch must still hold its default.
struct MappingCase {
    const char* mode;
    std::string fields;  // after kCommon
    std::function<void(tarn_tools::TimecalcArgs&)> expect;
};

const std::vector<MappingCase>& mappingCases() {
    static const std::vector<MappingCase> cases = {
        {"iv", R"(
[frames]
range = [2, 9]
shifted_order = true
[ivs]
H = 31
A = [20, 30]
S = [0, 5]
hidden_power = "ほのお"
hidden_power_min = 60
)",
         [](tarn_tools::TimecalcArgs& a) {
             a.ivFrameMin = 2;
             a.ivFrameMax = 9;
             a.ivOrderShifted = 1;
             // The six upper bounds come first, then the six lower ones. H = 31 fixes entries 0
             // and 6 to 31, A = [20, 30] puts 30 in entry 1 and 20 in entry 7, and S = [0, 5] puts
             // 5 in entry 5. Letters left out keep 0 to 31.
             a.ivBounds = {31, 30, 31, 31, 31, 5, 31, 20, 0, 0, 0, 0};
             a.hiddenPowerType = 8;
             a.hiddenPowerMin = 60;
         }},
        {"iv-pid", R"(
[frames]
range = [0, 618]
[ivs]
hidden_power = 15
[positions]
range = [3, 2800]
[iv-pid]
rule = "bit-flip"
nature = "まじめ　　"
top_bit_rule = true
[rare]
id_a = 0xFFFF
id_b = 54321
)",
         [](tarn_tools::TimecalcArgs& a) {
             a.ivPidMode = 1;
             a.ivFrameMax = 618;
             a.hiddenPowerType = 15;
             a.advanceMin = 3;
             a.advanceMax = 2800;
             a.pidRule = 3;
             a.pidNature = 13;
             a.topBitRule = 1;
             a.idA = 0xFFFF;
             a.idB = 54321;
         }},
        {"window", R"(
[positions]
range = [1, 100]
[window]
band = 10
threshold = "below-60"
groups = [1, 3]
)",
         [](tarn_tools::TimecalcArgs& a) {
             a.windowMode = 1;
             a.advanceMin = 1;
             a.advanceMax = 100;
             a.percentBand = 10;
             a.thresholdClass = 4;
             // Each group number sets the bit of that number: groups 1 and 3 give 2 + 8 = 0xA.
             a.groupMask = 0xA;
         }},
        {"pattern", R"(
[positions]
range = [0, 50]
[pattern]
variant = 2
)",
         [](tarn_tools::TimecalcArgs& a) {
             a.patternMode = 1;
             a.advanceMax = 50;
             // Variant 2 is expected as 0 here, while variant 2 of the inheritance case becomes 1,
             // so the two conversions cannot be shared.
             a.patternVariant = 0;
         }},
        {"shuffle", R"(
[positions]
range = [0, 50]
[shuffle]
wanted = [0, 51, 7]
run = 2
)",
         [](tarn_tools::TimecalcArgs& a) {
             a.shuffleMode = 1;
             a.advanceMax = 50;
             // Each wanted draw is stored plus one, 0, 51 and 7 as 1, 52 and 8, so that a wanted 0
             // differs from the zeros that fill the unused places.
             a.wantedDraws = {1, 52, 8, 0, 0, 0};
             a.runLength = 2;
         }},
        {"lcg-iv", R"(
[positions]
range = [5, 60]
[ivs]
B = [1, 2]
[lcg-iv]
nature_offset = -5
nature = 24
rare_test = "low-byte-scaled"
id_a = 1
id_b = 2
)",
         [](tarn_tools::TimecalcArgs& a) {
             a.lcgIvMode = 1;
             a.advanceMin = 5;
             a.advanceMax = 60;
             a.ivBounds = {31, 31, 2, 31, 31, 31, 0, 0, 1, 0, 0, 0};
             a.natureOffset = -5;
             // Stored plus one, as with the wanted draws: nature 24 becomes 25.
             a.natureWanted = 25;
             a.lcgPidKind = 1;
             a.lcgIdA = 1;
             a.lcgIdB = 2;
         }},
        {"inheritance", R"(
[frames]
range = [1, 4]
[positions]
range = [0, 9]
[ivs]
D = 31
[inheritance]
first_parent = [31, 30, 29, 28, 27, 26]
second_parent = [0, 1, 2, 3, 4, 5]
nature = "top-bit"
ability = "threshold"
gender = "<64"
variant = 2
rare = true
[rare]
id_a = 7
)",
         [](tarn_tools::TimecalcArgs& a) {
             a.inheritanceMode = 1;
             // Two mode flags are set at once, so requestModeName must still answer inheritance
             // although ivPidMode is 1 as in the iv-pid case.
             a.ivPidMode = 1;
             a.ivFrameMin = 1;
             a.ivFrameMax = 4;
             a.advanceMax = 9;
             // The single number D = 31 sets both its bounds, entries 4 and 10.
             a.ivBounds = {31, 31, 31, 31, 31, 31, 0, 0, 0, 0, 31, 0};
             a.parentIvs = {31, 30, 29, 28, 27, 26, 0, 1, 2, 3, 4, 5};
             a.natureRule = 0;
             a.abilitySlot = 3;
             a.genderClass = 7;
             a.inheritanceVariant = 1;
             a.idA = 7;
         }},
    };
    return cases;
}

// Parameters that the mode does not read keep the defaults of TimecalcArgs;
// those of the sections it reads take the TOML defaults.
tarn_tools::TimecalcArgs tomlDefaults(const std::string& mode) {
    tarn_tools::TimecalcArgs a = common();
    // These four modes read the [ivs] section, whose missing minimum becomes 30. The window,
    // pattern and shuffle modes do not read it, so hiddenPowerMin keeps the value TimecalcArgs
    // starts with.
    if (mode == "iv" || mode == "iv-pid" || mode == "lcg-iv" || mode == "inheritance") a.hiddenPowerMin = 30;
    return a;
}

void expectSameParameters(const tarn_tools::TimecalcArgs& got, const tarn_tools::TimecalcArgs& want) {
    const auto g = parameters(got), w = parameters(want);
    // Both lists come from parameters(), so they have the same length and order. EXPECT_EQ lets
    // the loop go on after a mismatch, and one run names each parameter that differs.
    for (std::size_t i = 0; i < g.size(); ++i) EXPECT_EQ(g[i].second, w[i].second) << g[i].first;
}

TEST(TomlMapping, EveryFieldOfEachModeReachesItsParameter) {
    for (const MappingCase& c : mappingCases()) {
        SCOPED_TRACE(c.mode);
        tarn_tools::TimecalcArgs args;
        std::string error;
        // The mode line has to come first: in TOML a key after a table header belongs to that
        // table, and kCommon opens with [dates].
        ASSERT_TRUE(readRequestToml("mode = \"" + std::string(c.mode) + "\"\n" + kCommon + c.fields, args, error))
            << error;
        tarn_tools::TimecalcArgs want = tomlDefaults(c.mode);
        c.expect(want);
        expectSameParameters(args, want);
        EXPECT_EQ(requestModeName(args), c.mode);
    }
}

TEST(TomlMapping, MissingFieldsTakeTheDocumentedDefaults) {
    tarn_tools::TimecalcArgs args;
    std::string error;
    ASSERT_TRUE(readRequestToml("[dates]\nfrom = 2013-01-02\n[timer0]\nrange = 0xC79\n", args, error)) << error;
    // This starts from a bare TimecalcArgs rather than common(), as the request has no mode line
    // and just two sections.
    tarn_tools::TimecalcArgs want;
    want.dateRange = {13, 1, 2, 13, 1, 2};   // to = from
    want.timeRange = {0, 0, 0, 23, 59, 59};  // the whole day
    want.timer0Min = want.timer0Max = 0xC79;
    want.minTimer0Hits = 1;
    want.ivFrameMin = want.ivFrameMax = 0;
    want.ivBounds = {31, 31, 31, 31, 31, 31, 0, 0, 0, 0, 0, 0};
    want.hiddenPowerType = -1;
    want.hiddenPowerMin = 30;
    expectSameParameters(args, want);
    EXPECT_EQ(requestModeName(args), "iv");
}

TEST(TomlMapping, HeldKeysByName) {
    const struct {
        const char* keys;
        // Allowing A, Up and R leaves 1 in entries 0, 6 and 8; forbidding B, Right, Left and Down
        // clears 1, 4, 5 and 7. Entry 10 stays 1 unless skip_opposite_directions is false, and
        // without a search all entries are 0.
        std::array<uint8_t, 11> rules;
    } cases[] = {
        {"search = true", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"search = true\nallowed = [\"A\", \"Up\", \"R\"]", {1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1}},
        {"search = true\nforbidden = [\"B\", \"Right\", \"Left\", \"Down\"]", {1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 1}},
        {"search = true\nallowed = []\nskip_opposite_directions = false", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"search = false", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        tarn_tools::TimecalcArgs args;
        std::string error;
        // [keys] stands last so that the lines of the case, added behind it, fall into that
        // section.
        ASSERT_TRUE(readRequestToml(std::string("[dates]\nfrom = 2013-01-02\n[timer0]\nrange = 0\n[keys]\n") + c.keys,
                                    args, error))
            << error;
        EXPECT_EQ(args.keyRules, c.rules);
        // The expected flag is read from the case's own text, so a row with search = false must
        // not hold the word true anywhere else.
        EXPECT_EQ(args.keySearch, std::string(c.keys).find("true") != std::string::npos ? 1 : 0);
    }
}

TEST(TomlMapping, PrefixKindsAndNames) {
    const struct {
        const char* fields;
        // The kinds for named bases leave prefixBase at 0; only the plain base kind takes its
        // value from prefix_base, where 0xFFFFFF50 becomes -176 as an int32_t.
        int32_t kind, base;
    } cases[] = {
        {"prefix = \"set-0\"", 0, 0},
        {"prefix = \"set-1\"", 1, 0},
        {"prefix = \"base-0x02215F10\"", 3, 0},
        {"prefix = \"base-0x02215F30\"", 4, 0},
        {"prefix = \"base\"\nprefix_base = 0xFFFFFF50", 5, static_cast<int32_t>(0xFFFFFF50u)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        tarn_tools::TimecalcArgs args;
        std::string error;
        ASSERT_TRUE(readRequestToml(
            std::string("[dates]\nfrom = 2013-01-02\n[timer0]\nrange = 0\n[message]\n") + c.fields, args, error))
            << error;
        EXPECT_EQ(args.prefixKind, c.kind);
        EXPECT_EQ(args.prefixBase, c.base);
        EXPECT_EQ(args.noPmBit, 0);  // the afternoon flag is on by default
    }
}

// Names in any case, English names beside Japanese ones, a one-element range
// and a leading byte order mark read as the plain spelling does.
TEST(TomlMapping, SpellingsOfOneRequestGiveTheSameParameters) {
    // Keys without a section, such as mode, go into top, since [dates] follows it; sections are
    // added after the last table, so each must open with its own header.
    const auto request = [](const std::string& top, const std::string& sections) {
        return top + "\n[dates]\nfrom = 2013-01-02\n[timer0]\nrange = 0\n[positions]\nrange = [0, 9]\n" + sections;
    };
    const std::string lcg = "mode = \"lcg-iv\"";
    const struct {
        std::string plain, other;
    } cases[] = {
        {request(lcg, ""), request("mode = \"LCG-IV\"", "")},
        {request(lcg, "[time]\nhours = [15, 15]\n"), request(lcg, "[time]\nhours = [15]\n")},
        {request(lcg, "[ivs]\nhidden_power = 8\n"), request(lcg, "[ivs]\nhidden_power = \"fire\"\n")},
        {request(lcg, "[ivs]\nhidden_power = 8\n"), request(lcg, "[ivs]\nhidden_power = \"ほのお\"\n")},
        {request(lcg, "[lcg-iv]\nnature = 10\n"), request(lcg, "[lcg-iv]\nnature = \"Timid\"\n")},
        {request(lcg, "[lcg-iv]\nnature = 10\n"), request(lcg, "[lcg-iv]\nnature = \"おくびょう\u3000\"\n")},
        {request(lcg, "[keys]\nsearch = true\nallowed = [\"A\", \"Up\"]\n"),
         request(lcg, "[keys]\nsearch = true\nallowed = [\"a\", \"UP\"]\n")},
        {request("mode = \"window\"", "[window]\nthreshold = \"below-5\"\n"),
         request("mode = \"window\"", "[window]\nthreshold = \"Below-5\"\n")},
        {request(lcg, ""), "\xEF\xBB\xBF" + request(lcg, "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other);
        tarn_tools::TimecalcArgs plain, other;
        std::string error;
        ASSERT_TRUE(readRequestToml(c.plain, plain, error)) << error;
        ASSERT_TRUE(readRequestToml(c.other, other, error)) << error;
        expectSameParameters(other, plain);
    }
}

}  // namespace
}  // namespace tarn_request
