// The text of a TOML request by line, to quote a value exactly as the user
// wrote it.
#pragma once

#include <toml++/toml.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarn_request {

class SourceText {
public:
    explicit SourceText(std::string_view text);

    std::string line(std::size_t number) const;  // from 1; empty past the end
    // The text of a node; a value over several lines is cut at the first.
    std::string quote(const toml::node& node) const;
    // The name of the table whose header last precedes a line ("dates"),
    // empty at the top level.
    std::string tableBefore(std::size_t number) const;

private:
    std::vector<std::string_view> lines_;
};

// A parse error of toml++ as a message a person can act on: the line, the
// field and the value as written (without a trailing comment), and what to
// do instead.
std::string explainTomlParseError(const SourceText& source, std::size_t line, std::string_view description);

}  // namespace tarn_request
