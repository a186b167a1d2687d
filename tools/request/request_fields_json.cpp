// The field table as JSON for the web form: the sections, the fields with
// their defaults as values, and the modes with the values of their examples.
#include <toml++/toml.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "common/game_names.hpp"
#include "request/request_fields.hpp"
#include "request/request_file.hpp"

namespace tarn_request {
namespace {

using nlohmann::json;

// Tests the bits from 0 upwards, so the names come out in RequestMode order: a set of 0x05 gives
// "iv" and "window". The casts need the enumerators to run from 0 without gaps, and a mode at or
// past kRequestModeCount would be left out.
json modeList(ModeSet set) {
    json list = json::array();
    for (std::size_t i = 0; i < kRequestModeCount; ++i)
        if (readsIn(set, static_cast<RequestMode>(i))) list.push_back(requestModeName(static_cast<RequestMode>(i)));
    return list;
}

// Tries one node kind after another and calls itself for the elements of arrays and tables. A kind
// not tested here, such as a float or a time, becomes null.
json fromToml(const toml::node& n) {
    if (const auto* i = n.as_integer()) return i->get();
    if (const auto* b = n.as_boolean()) return b->get();
    if (const auto* s = n.as_string()) return s->get();
    // JSON has no date type, so a date becomes a zero-padded string: 2013-1-1 is written as
    // "2013-01-01".
    if (const auto* d = n.as_date()) {
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", d->get().year, d->get().month, d->get().day);
        return text;
    }
    if (const auto* a = n.as_array()) {
        json list = json::array();
        for (const toml::node& e : *a) list.push_back(fromToml(e));
        return list;
    }
    if (const auto* t = n.as_table()) {
        json object = json::object();
        for (const auto& [k, v] : *t) object[std::string(k.str())] = fromToml(v);
        return object;
    }
    return nullptr;
}

json defaultValue(const RequestField& f) {
    if (f.defaultValue.empty()) return nullptr;
    // The table stores a bare value, which is not a TOML document by itself, so it is parsed as
    // the value of a key: `[0, 23]` becomes `v = [0, 23]` and comes back as a JSON array of two
    // numbers.
    const toml::table t = toml::parse("v = " + std::string(f.defaultValue));
    return fromToml(*t.get("v"));
}

// An entry's number is its index, so the order of the table decides which number the form shows
// for a name.
template <std::size_t N>
json names(const std::array<tarn_tools::GameName, N>& table) {
    json list = json::array();
    for (std::size_t i = 0; i < N; ++i)
        list.push_back({{"number", i}, {"japanese", table[i].japanese}, {"english", table[i].english}});
    return list;
}

json field(const RequestField& f) {
    json j = {{"section", f.section},
              {"name", f.name},
              {"path", f.path()},
              {"type", fieldTypeName(f.type)},
              {"unit", f.unit()},
              {"range", f.rangeText()},
              {"default", defaultValue(f)},
              {"defaultText", f.defaultText()},
              {"required", f.required()},
              {"readWhen", f.readWhen},
              {"help", f.help},
              {"modes", modeList(f.modes())},
              {"words", json(std::vector<std::string_view>(f.words.begin(), f.words.end()))}};
    // Numeric is decided by exclusion: arrays of numbers and the types that also take words or
    // names carry bounds too, and a new FieldType will as well unless it is added here.
    const bool numeric = f.type != FieldType::Date && f.type != FieldType::Bool && f.type != FieldType::Choice &&
                         f.type != FieldType::KeyList;
    if (numeric) {
        j["lowest"] = f.lowest;
        j["highest"] = f.highest;
        j["hex"] = f.hex();
    }
    // A count of 0 marks a field without a fixed or greatest length, and the key is then absent.
    if (f.count > 0) j["count"] = f.count;
    if (f.type == FieldType::NatureName) j["names"] = names(tarn_tools::kNatureNames);
    if (f.type == FieldType::TypeName) j["names"] = names(tarn_tools::kTypeNames);
    if (f.type == FieldType::KeyList) {
        const auto keys = requestKeyNames();
        j["keys"] = std::vector<std::string_view>(keys.begin(), keys.end());
    }
    return j;
}

// The extra shapes among the examples match no mode name and are passed over; a mode without an
// example gets an empty object.
json exampleOf(RequestMode mode) {
    for (const ExampleRequest& e : exampleRequests())
        if (e.mode == requestModeName(mode)) return fromToml(toml::parse(e.toml));
    return json::object();
}

json fieldsDocument() {
    json sections = json::array();
    for (const RequestSection& s : requestSections())
        sections.push_back(
            {{"name", s.name}, {"title", s.title}, {"modes", modeList(s.modes)}, {"readWhen", s.readWhen}});
    json fields = json::array();
    for (const RequestField& f : requestFields()) fields.push_back(field(f));
    json modes = json::array();
    for (std::size_t i = 0; i < kRequestModeCount; ++i) {
        const auto m = static_cast<RequestMode>(i);
        json readSections = json::array();
        // The top level has no name to list, so it is skipped here though it stays in "sections".
        for (const RequestSection& s : requestSections())
            if (!s.name.empty() && readsIn(s.modes, m)) readSections.push_back(s.name);
        modes.push_back({{"name", requestModeName(m)}, {"sections", readSections}, {"example", exampleOf(m)}});
    }
    return json{{"modes", modes}, {"sections", sections}, {"fields", fields}};
}

}  // namespace

// Built once: the table and the examples are fixed at build time.
std::string requestFieldsJson() {
    // The first call builds the text, and every call returns its own copy.
    static const std::string text = fieldsDocument().dump(1);
    return text;
}

}  // namespace tarn_request
