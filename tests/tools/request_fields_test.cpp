// The table of request fields against the reader that uses it: every default
// it states is what a missing field means, every range it states is the one
// the reader enforces, and the JSON for the web form describes it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "common/game_names.hpp"
#include "request/request_fields.hpp"
#include "request/request_file.hpp"

namespace tarn_request {
namespace {

// The first mode that reads a field.
RequestMode readerOf(const RequestField& f) {
    // Modes are tried in enum order, so a field read in several modes gets the lowest one. A field
    // that no mode reads falls back to Iv.
    for (std::size_t i = 0; i < kRequestModeCount; ++i)
        if (readsIn(f.modes(), static_cast<RequestMode>(i))) return static_cast<RequestMode>(i);
    return RequestMode::Iv;
}

// A valid request of the field's mode with `line` added to its section;
// sections are written once each.
std::string requestWith(const RequestField& f, const std::string& line) {
    std::string text = "mode = \"" + std::string(requestModeName(readerOf(f))) + "\"\n";
    // A field outside any section replaces the mode line instead of following it, so testing
    // `mode` itself does not write that key twice.
    if (f.section.empty()) text = line + "\n";
    // Puts `line` after the body when the section is the field's own. A section left with nothing
    // to say gets no header.
    const auto add = [&](std::string_view section, std::string body) {
        if (f.section == section && !f.section.empty()) body += line + "\n";
        if (!body.empty() || f.section == section) text.append("[").append(section).append("]\n").append(body);
    };
    // The filler key is dropped when the field under test is that key, because TOML refuses a key
    // given twice in one table.
    add("dates", f.name == "from" ? "" : "from = 2013-01-02\n");
    add("timer0", f.section == "timer0" && f.name == "range" ? "" : "range = [0, 0xFFFF]\n");
    // Both parents are filled in except the one under test. This applies only when Inheritance is
    // the field's first mode, since a field shared with an earlier mode is tested in that one.
    if (readsIn(f.modes(), RequestMode::Inheritance) && readerOf(f) == RequestMode::Inheritance) {
        std::string parents;
        if (f.name != "first_parent") parents += "first_parent = [0, 0, 0, 0, 0, 0]\n";
        if (f.name != "second_parent") parents += "second_parent = [0, 0, 0, 0, 0, 0]\n";
        if (f.section == "rare") parents += "rare = true\n";
        add("inheritance", parents);
    }
    // Modes other than Iv get a range of positions too. A field of the positions section stands
    // there alone, without this range.
    if (readerOf(f) != RequestMode::Iv) add("positions", f.section == "positions" ? "" : "range = [0, 2800]\n");
    // The sections above have already been written with the field's line in them, and a second
    // header for the same table would be invalid TOML. Other sections hold just the line.
    if (f.section != "dates" && f.section != "timer0" && f.section != "inheritance" && f.section != "positions" &&
        !f.section.empty())
        add(f.section, "");
    return text;
}

TEST(RequestFields, EveryStatedDefaultIsWhatAMissingFieldMeans) {
    for (const RequestField& f : requestFields()) {
        // Fields without a default have nothing to compare, and fields read only under a condition
        // would need more of the request than requestWith supplies.
        if (f.defaultValue.empty() || !f.readWhen.empty()) continue;
        SCOPED_TRACE(f.path());
        tarn_tools::TimecalcArgs left, given;
        std::string error;
        ASSERT_TRUE(readRequestToml(requestWith(f, ""), left, error)) << error;
        const std::string line = std::string(f.name) + " = " + std::string(f.defaultValue);
        ASSERT_TRUE(readRequestToml(requestWith(f, line), given, error)) << error << "\n" << requestWith(f, line);
        // Compares the raw bytes of the arguments that lie before `cells`. A member placed before
        // it is covered with no change here, while one placed at or after it is not compared.
        EXPECT_EQ(std::memcmp(&left, &given, offsetof(tarn_tools::TimecalcArgs, cells)), 0);
    }
}

// A value of a numeric field, written as its type takes it.
std::optional<std::string> valueText(const RequestField& f, int64_t v) {
    // Hex types are written in decimal as well. For v = 5 a range becomes "[5, 5]" and an array
    // with a count of 3 becomes "[5, 5, 5]". An empty result marks a type with no numeric form.
    const std::string n = std::to_string(v);
    switch (f.type) {
        case FieldType::Integer:
        case FieldType::HexInteger:
        case FieldType::Word:
        case FieldType::NumberOrWord:
        case FieldType::NatureName:
        case FieldType::TypeName: return n;
        case FieldType::Range:
        case FieldType::HexRange: return "[" + n + ", " + n + "]";
        case FieldType::NumberList: return "[" + n + "]";
        case FieldType::NumberArray:
        case FieldType::WordArray: {
            std::string list = "[" + n;
            for (std::size_t i = 1; i < f.count; ++i) list += ", " + n;
            return list + "]";
        }
        default: return std::nullopt;
    }
}

TEST(RequestFields, EveryStatedRangeIsWhatTheReaderAndTheChecksAccept) {
    for (const RequestField& f : requestFields()) {
        // The probe value 0 does not matter here, as whether valueText returns a text depends on
        // the type alone.
        if (!f.readWhen.empty() || !valueText(f, 0)) continue;
        SCOPED_TRACE(f.path());
        const std::string name = std::string(f.name) + " = ";
        tarn_tools::TimecalcArgs args;
        std::string error;
        // Both ends of the range must be read. With a highest of 23, this loop expects 23 to pass
        // and the next expects 24 to be refused.
        for (const int64_t v : {f.lowest, f.highest}) {
            // The nature word of the first position may not lie before
            // position 0, so the least offset needs positions from 2800.
            if (f.name == "nature_offset" && v < 0) continue;
            EXPECT_TRUE(readRequestToml(requestWith(f, name + *valueText(f, v)), args, error)) << v << ": " << error;
        }
        // One step beyond each end, so the bounds in the table must leave room for that step in
        // their integer type.
        for (const int64_t v : {f.lowest - 1, f.highest + 1}) {
            EXPECT_FALSE(readRequestToml(requestWith(f, name + *valueText(f, v)), args, error)) << v;
            // The message must quote the allowed values, which keeps a refusal for some unrelated
            // reason from passing as a range check.
            EXPECT_NE(error.find(f.allowedText()), std::string::npos) << error;
        }
    }
}

// A condition names a field of the table in the shape the web form reads.
TEST(RequestFields, EveryConditionNamesAFieldOfTheTable) {
    // The groups are section, field, operator, value and optional mode. The value is matched
    // lazily: "a.b = c d in mode e" gives "c d" and "e", where a greedy match would swallow the
    // mode into the value. The section part cannot be empty, so a condition cannot name a
    // top-level field.
    const std::regex shape(R"(^([\w-]+)\.(\w+) (=|other than) (.+?)(?: in mode (\S+))?$)");
    std::vector<std::string_view> conditions;
    for (const RequestField& f : requestFields()) conditions.push_back(f.readWhen);
    for (const RequestSection& s : requestSections()) conditions.push_back(s.readWhen);
    for (std::string_view c : conditions) {
        if (c.empty()) continue;
        SCOPED_TRACE(std::string(c));
        std::cmatch m;
        // Stops the test on a mismatch, since the groups read below hold nothing then.
        ASSERT_TRUE(std::regex_match(c.begin(), c.end(), m, shape));
        EXPECT_NE(findRequestField(m[1].str(), m[2].str()), nullptr);
        if (m[5].matched) {
            EXPECT_TRUE(requestModeByName(m[5].str()));
        }
    }
}

TEST(RequestFields, TheJsonDescribesEveryFieldAndEveryModeWithItsExample) {
    const auto j = nlohmann::json::parse(requestFieldsJson());
    ASSERT_EQ(j["fields"].size(), requestFields().size());
    ASSERT_EQ(j["modes"].size(), kRequestModeCount);
    // Fields are picked by position, so this also pins the order of the table. Inserting a field
    // before either of the two means changing the indexes 3 and 10.
    const auto& hours = j["fields"][3];
    EXPECT_EQ(hours["path"], "time.hours");
    EXPECT_EQ(hours["default"], nlohmann::json::array({0, 23}));
    EXPECT_EQ(hours["highest"], 23);
    EXPECT_EQ(hours["hex"], false);
    EXPECT_EQ(j["fields"][10]["path"], "timer0.range");
    EXPECT_EQ(j["fields"][10]["hex"], true);
    EXPECT_EQ(j["fields"][10]["required"], true);
    for (const auto& m : j["modes"]) {
        SCOPED_TRACE(m["name"].get<std::string>());
        EXPECT_EQ(m["example"]["mode"], m["name"]);
        EXPECT_TRUE(m["example"]["dates"]["from"].is_string());
    }
    for (const auto& f : j["fields"]) {
        if (f["type"] == "nature") {
            // Pins the order of the names as well: an entry added or lost before Timid shifts it
            // away from index 10.
            EXPECT_EQ(f["names"][10]["english"], "Timid");
        }
    }
}

// The tables of docs/requests.md between "<!-- fields SECTION -->" and
// "<!-- end of fields -->", by section, and the doc with each generated from
// the table of fields instead.
struct GuideTables {
    std::vector<std::pair<std::string, std::string>> written;  // section, table text
    std::string generated;
};

GuideTables guideTables(const std::string& doc) {
    static const std::string begin = "<!-- fields ", end = "<!-- end of fields -->";
    GuideTables t;
    // Start of the text not yet copied to `generated`.
    std::size_t at = 0;
    for (std::size_t start; (start = doc.find(begin, at)) != std::string::npos;) {
        // 5 is the length of " -->\n", so body is where the table begins. When the marker is not
        // closed, npos + 5 wraps round to 4, which the check for body < 5 catches.
        const std::size_t body = doc.find(" -->\n", start) + 5;
        const std::size_t close = doc.find(end, body);
        // Stopping leaves `at` where it was, so everything from the incomplete table onward is
        // copied unchanged after the loop.
        if (body < 5 || close == std::string::npos) break;
        // For "<!-- fields time -->\n" at offset 0, begin is 12 long and body is 21, so the name
        // is the 4 characters from offset 12.
        const std::string name = doc.substr(start + begin.size(), body - 5 - start - begin.size());
        t.written.emplace_back(name, doc.substr(body, close - body));
        t.generated += doc.substr(at, body - at) + requestFieldsMarkdown(name == "(top)" ? "" : name);
        // Skips the old table but not its end marker, which is copied with the next stretch of
        // text.
        at = close;
    }
    t.generated += doc.substr(at);
    return t;
}

// TARN_UPDATE_DOCS=1 tarn_tool_tests rewrites the tables.
TEST(RequestFields, TheGuideShowsEverySectionAsTheTableHasIt) {
    const std::string path = TARN_SOURCE_DIR "/docs/requests.md";
    // Binary mode here and in the rewrite keeps the bytes as they are, which the search for "\n"
    // after a marker and the exact comparison of tables rely on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const GuideTables tables = guideTables(text.str());
    // `tables.written` still holds the text from before the rewrite, so a run that changes a table
    // fails below and the next one passes.
    if (std::getenv("TARN_UPDATE_DOCS")) std::ofstream(path, std::ios::binary) << tables.generated;
    for (const auto& [name, written] : tables.written)
        EXPECT_EQ(written, requestFieldsMarkdown(name == "(top)" ? "" : name))
            << "docs/requests.md, fields " << name << ": run TARN_UPDATE_DOCS=1 tarn_tool_tests";
    // The table of names the reader accepts.
    for (std::size_t i = 0; i < tarn_tools::kNatureNames.size(); ++i) {
        // The whole row must appear somewhere in the guide, exact to the spaces. Rows outside the
        // field markers are not rewritten by the update and have to be edited by hand.
        const std::string row = "| " + std::to_string(i) + " | " + std::string(tarn_tools::kNatureNames[i].japanese) + " | " +
                                std::string(tarn_tools::kNatureNames[i].english) + " |\n";
        EXPECT_NE(text.str().find(row), std::string::npos) << row;
    }
    for (std::size_t i = 0; i < tarn_tools::kTypeNames.size(); ++i) {
        const std::string row = "| " + std::to_string(i) + " | " + std::string(tarn_tools::kTypeNames[i].japanese) + " | " +
                                std::string(tarn_tools::kTypeNames[i].english) + " |\n";
        EXPECT_NE(text.str().find(row), std::string::npos) << row;
    }
    // The comparison above covers only tables the guide has, so a section added without one is
    // caught here.
    for (const RequestSection& s : requestSections()) {
        const std::string name = s.name.empty() ? "(top)" : std::string(s.name);
        EXPECT_TRUE(std::any_of(tables.written.begin(), tables.written.end(),
                                [&](const auto& w) { return w.first == name; }))
            << name << " has no table in docs/requests.md";
    }
}

}  // namespace
}  // namespace tarn_request
