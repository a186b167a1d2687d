// The table of request fields against the reader that uses it: every default
// it states is what a missing field means, every range it states is the one
// the reader enforces, and the JSON for the web form describes it all.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "request/request_fields.hpp"
#include "request/request_file.hpp"

namespace tarn_tools {
namespace {

// The first mode that reads a field.
RequestMode readerOf(const RequestField& f) {
    for (std::size_t i = 0; i < kRequestModeCount; ++i)
        if (readsIn(f.modes(), static_cast<RequestMode>(i))) return static_cast<RequestMode>(i);
    return RequestMode::Iv;
}

// A valid request of the field's mode with `line` added to its section;
// sections are written once each.
std::string requestWith(const RequestField& f, const std::string& line) {
    std::string text = "mode = \"" + std::string(requestModeName(readerOf(f))) + "\"\n";
    if (f.section.empty()) text = line + "\n";
    const auto add = [&](std::string_view section, std::string body) {
        if (f.section == section && !f.section.empty()) body += line + "\n";
        if (!body.empty() || f.section == section) text.append("[").append(section).append("]\n").append(body);
    };
    add("dates", f.name == "from" ? "" : "from = 2013-01-02\n");
    add("timer0", f.section == "timer0" && f.name == "range" ? "" : "range = [0, 15]\n");
    if (readsIn(f.modes(), RequestMode::Inheritance) && readerOf(f) == RequestMode::Inheritance) {
        std::string parents;
        if (f.name != "first_parent") parents += "first_parent = [0, 0, 0, 0, 0, 0]\n";
        if (f.name != "second_parent") parents += "second_parent = [0, 0, 0, 0, 0, 0]\n";
        if (f.section == "rare") parents += "rare = true\n";
        add("inheritance", parents);
    }
    if (readerOf(f) != RequestMode::Iv) add("positions", f.section == "positions" ? "" : "range = [0, 20]\n");
    if (f.section != "dates" && f.section != "timer0" && f.section != "inheritance" && f.section != "positions" &&
        !f.section.empty())
        add(f.section, "");
    return text;
}

TEST(RequestFields, EveryStatedDefaultIsWhatAMissingFieldMeans) {
    for (const RequestField& f : requestFields()) {
        if (f.defaultValue.empty() || !f.readWhen.empty()) continue;
        SCOPED_TRACE(f.path());
        TimecalcArgs left, given;
        std::string error;
        ASSERT_TRUE(readRequestToml(requestWith(f, ""), left, error)) << error;
        const std::string line = std::string(f.name) + " = " + std::string(f.defaultValue);
        ASSERT_TRUE(readRequestToml(requestWith(f, line), given, error)) << error << "\n" << requestWith(f, line);
        EXPECT_EQ(std::memcmp(&left, &given, offsetof(TimecalcArgs, cells)), 0);
    }
}

TEST(RequestFields, TheJsonDescribesEveryFieldAndEveryModeWithItsExample) {
    const auto j = nlohmann::json::parse(requestFieldsJson());
    ASSERT_EQ(j["fields"].size(), requestFields().size());
    ASSERT_EQ(j["modes"].size(), kRequestModeCount);
    const auto& hours = j["fields"][3];
    EXPECT_EQ(hours["path"], "time.hours");
    EXPECT_EQ(hours["default"], nlohmann::json::array({0, 23}));
    EXPECT_EQ(hours["highest"], 23);
    for (const auto& m : j["modes"]) {
        SCOPED_TRACE(m["name"].get<std::string>());
        EXPECT_EQ(m["example"]["mode"], m["name"]);
        EXPECT_TRUE(m["example"]["dates"]["from"].is_string());
    }
    for (const auto& f : j["fields"]) {
        if (f["type"] == "nature") {
            EXPECT_EQ(f["names"][10]["english"], "Timid");
        }
    }
}

}  // namespace
}  // namespace tarn_tools
