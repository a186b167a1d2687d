// One section of a TOML request, read by the table of fields: each field by
// its name, with the type, range and default the table gives it, and at the
// end a refusal of every field the table does not know.
#pragma once

#include <toml++/toml.h>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "request/request_fields.hpp"
#include "request/toml_source_text.hpp"

namespace tarn_request {

struct RequestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "a whole number", "a string", ... for messages.
std::string tomlKindOf(const toml::node& n);

class TomlSection {
public:
    // `table` is the user's section (null when absent); `mode` names the mode
    // in the message for a required field.
    TomlSection(const toml::table* table, std::string_view name, const SourceText& source, RequestMode mode);

    bool has(std::string_view field) const { return table_ && table_->get(field); }
    const std::string& name() const { return name_; }

    // Each reads the field as its type, taking the table's default when it is
    // missing; a missing required field is refused.
    int64_t integer(std::string_view field);  // Integer, HexInteger, Word
    std::pair<int64_t, int64_t> range(std::string_view field);
    bool boolean(std::string_view field);
    std::size_t choice(std::string_view field);  // the index of the word
    // NumberOrWord, NatureName, TypeName: the number, or -1 - k for word k.
    int64_t named(std::string_view field);
    std::vector<int64_t> numbers(std::string_view field);  // NumberList, NumberArray, WordArray
    std::set<int> keys(std::string_view field);             // key bits 0 to 9
    std::array<int32_t, 3> day(std::string_view field);     // years from 2000, month, day

    [[noreturn]] void fail(std::string_view field, const toml::node& value, const std::string& why) const;
    // Refuses the fields the table does not know, naming the nearest.
    void finish() const;

private:
    const RequestField& field(std::string_view name) const;
    const toml::node* node(const RequestField& f) const;  // the user's, or the default
    int64_t whole(const RequestField& f, const toml::node& n, const toml::node* array) const;

    const toml::table* table_;
    std::string name_;
    const SourceText& source_;
    RequestMode mode_;
};

}  // namespace tarn_request
