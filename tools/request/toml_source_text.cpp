#include "request/toml_source_text.hpp"

#include <algorithm>
#include <cctype>

#include "request/request_fields.hpp"

namespace tarn_request {
namespace {

// Columns count code points from 1.
std::size_t byteOfColumn(std::string_view line, std::size_t column) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped with it: after one
    // three-byte character, column 2 is byte 3. A column past the end gives the line's length, so
    // substr stays valid.
    std::size_t byte = 0;
    for (std::size_t c = 1; c < column && byte < line.size(); ++c) {
        ++byte;
        while (byte < line.size() && (static_cast<unsigned char>(line[byte]) & 0xC0) == 0x80) ++byte;
    }
    return byte;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Calls `visit(i)` for each character of `line` outside quoted strings (a
// backslash escapes the next character of a "..." string) until it returns
// false.
template <typename Visit>
void forEachOutsideQuotes(std::string_view line, Visit visit) {
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            if (c == '\\' && quote == '"') ++i;
            else if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (!visit(i)) {
            return;
        }
    }
}

// The line up to a comment: a '#' outside quotes.
std::string_view withoutComment(std::string_view line) {
    std::size_t end = line.size();
    forEachOutsideQuotes(line, [&](std::size_t i) {
        if (line[i] != '#') return true;
        end = i;
        return false;
    });
    return line.substr(0, end);
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// A control character other than a tab, which TOML takes only as an escape.
bool holdsControlCharacter(std::string_view line) {
    return std::any_of(line.begin(), line.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t') || b == 0x7F;
    });
}

// Whether a value that starts with a quote closes it on its line.
bool quoteClosed(std::string_view value) {
    // "ab\" counts as open, because the backslash takes the last quote with it.
    if (value.empty() || (value.front() != '"' && value.front() != '\'')) return false;
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] == '\\' && value.front() == '"') ++i;
        else if (value[i] == value.front()) return true;
    }
    return false;
}

// What to do about an error on `line` (whose value is `value`), from
// toml++'s description of it.
std::string remedy(std::string_view description, const RequestField* field, std::string_view key,
                   std::string_view value, std::string_view line) {
    // "Error while parsing date: expected ..." -> what comes after the colon.
    std::string_view what = description;
    if (startsWith(what, "Error while parsing ")) {
        const std::size_t colon = what.find(": ");
        if (colon != std::string_view::npos) what = what.substr(colon + 2);
    }
    // Empty for an unknown field, so the advice then carries no range.
    const std::string allowed = field ? "; " + field->allowedText() : "";
    if (contains(what, "not representable in 64 bits"))
        return "the number is too large for any field (it does not fit in 64 bits)" + allowed;
    // Searched in the full description, because the words "parsing date" stand in the prefix that
    // was cut from `what`. The test for "string" below does the same.
    if (contains(description, "parsing date")) return "not a date: " + std::string(what);
    if (contains(description, "string") && (contains(what, "control characters") || contains(what, "end-of-file")))
        return quoteClosed(value) || holdsControlCharacter(line)
                   ? "the string holds a control character; only a tab may be written as it is"
                   : "the string has no closing quote on its line: end it with the quote it starts with";
    // Outside a string (an escape sequence pasted in as a name).
    if (holdsControlCharacter(line)) return "a control character is written raw on the line: remove it";
    // Must come before the general test below, whose text is a prefix of this one and would match
    // first.
    if (startsWith(what, "cannot redefine existing table"))
        return "the section is written twice: put all of its fields under one header";
    if (startsWith(what, "cannot redefine existing"))
        return std::string(key) + " is given twice: keep one";
    if (startsWith(what, "expected value")) return "the value after = is missing";
    return std::string(what);
}

// The brackets a line opens and leaves open (negative: closes more), outside
// strings; `line` is without its comment.
int openBrackets(std::string_view line) {
    int depth = 0;
    forEachOutsideQuotes(line, [&](std::size_t i) {
        depth += line[i] == '[' ? 1 : line[i] == ']' ? -1 : 0;
        return true;
    });
    return depth;
}

// A table header ("[time]", "[[x]]"), as against a line of a nested array.
bool isTableHeader(std::string_view written) {
    std::size_t i = 0;
    while (i < written.size() && written[i] == '[') ++i;
    return i > 0 && i < written.size() &&
           (std::isalpha(static_cast<unsigned char>(written[i])) || written[i] == '_' || written[i] == '"');
}

// The line of an array that a line before `line` opened and never closed
// (`minutes = [0, 59`), so that the parser read on into `line`; 0 when the
// lines before are whole.
std::size_t unclosedArrayBefore(const SourceText& source, std::size_t line) {
    int depth = 0;
    for (std::size_t n = line; n-- > 1;) {
        const std::string text = source.line(n);
        const std::string_view written = trimmed(withoutComment(text));
        if (isTableHeader(written)) return 0;
        depth += openBrackets(written);
        if (written.find('=') != std::string_view::npos) return depth > 0 ? n : 0;
    }
    return 0;
}

// A value as long as a line of a message: longer ones (an array of
// thousands of numbers) are cut at a character's start and end in " ...".
std::string shortQuote(std::string_view text, bool cut) {
    constexpr std::size_t kLongest = 100;
    if (text.size() > kLongest) {
        std::size_t end = kLongest;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text = text.substr(0, end);
        cut = true;
    }
    return std::string(text) + (cut ? " ..." : "");
}

}  // namespace

// Splits at \n and drops a \r before it, so both line endings give the same lines. Text that ends
// in a newline gets a last empty line, and empty text has one line.
SourceText::SourceText(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines_.push_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

// Lines count from 1, as in toml++; a number outside the text gives an empty string.
std::string SourceText::line(std::size_t number) const {
    return number >= 1 && number <= lines_.size() ? std::string(lines_[number - 1]) : std::string();
}

std::string SourceText::quote(const toml::node& node) const {
    const toml::source_region& r = node.source();
    if (r.begin.line < 1 || r.begin.line > lines_.size()) return "?";
    const std::string_view line = lines_[r.begin.line - 1];
    const std::size_t from = byteOfColumn(line, r.begin.column);
    if (r.end.line != r.begin.line) return shortQuote(line.substr(from), true);
    const std::size_t to = byteOfColumn(line, r.end.column);
    return shortQuote(line.substr(from, to > from ? to - from : 0), false);
}

std::string SourceText::tableBefore(std::size_t number) const {
    // Starts at the given line itself, so a header there counts as its own section. Without a
    // closing bracket the rest of the line is taken as the name.
    for (std::size_t i = std::min(number, lines_.size()); i-- > 0;) {
        const std::string_view l = trimmed(lines_[i]);
        if (!l.empty() && l.front() == '[') {
            const std::size_t close = l.find(']');
            return std::string(trimmed(l.substr(1, close == std::string_view::npos ? close : close - 1)));
        }
    }
    return {};
}

std::string explainTomlParseError(const SourceText& source, std::size_t line, std::string_view description) {
    // An array left open is found only where the next field begins: the
    // message names the line of the array.
    if (contains(description, "closing ']'"))
        if (const std::size_t opened = unclosedArrayBefore(source, line))
            return explainTomlParseError(source, opened,
                                         "the array is not closed: end it with ] (line " + std::to_string(line) +
                                             " was read as more of it)");
    const std::string text = source.line(line);
    const std::string_view written = trimmed(withoutComment(text));
    const std::string where = "line " + std::to_string(line) + ": ";
    const std::size_t equals = written.find('=');
    if (written.empty() || written.front() == '[' || equals == std::string_view::npos) {
        const std::string section = source.tableBefore(line);
        const bool header = !written.empty() && written.front() == '[';
        return where + (written.empty() ? "" : std::string(written) + ": ") +
               (section.empty() || header ? "" : "in [" + section + "]: ") + remedy(description, nullptr, "", "", text);
    }
    const std::string_view key = trimmed(written.substr(0, equals));
    const std::string_view value = trimmed(written.substr(equals + 1));
    const std::string section = source.tableBefore(line);
    const RequestField* field = findRequestField(section, key);
    const std::string path = section.empty() ? std::string(key) : section + "." + std::string(key);
    return where + path + " = " + std::string(value) + ": " + remedy(description, field, path, value, text);
}

}  // namespace tarn_request
