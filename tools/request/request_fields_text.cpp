// The field table as text: the aligned table of `tarn fields` and the
// markdown tables of docs/requests.md.
#include <algorithm>
#include <array>
#include <vector>

#include "request/request_fields.hpp"

namespace tarn_request {
namespace {

bool readBy(const RequestField& f, std::optional<RequestMode> mode) { return !mode || readsIn(f.modes(), *mode); }

std::string sectionText(std::string_view section) {
    if (section.empty()) return "(top)";
    std::string text = "[";
    return text.append(section).append("]");
}

// The width of a text in terminal columns: its code points.
std::size_t columns(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, std::size_t width) {
    return text + std::string(width > columns(text) ? width - columns(text) : 0, ' ');
}

// The help with the field that switches the field (or its section) on.
std::string helpWithCondition(const RequestField& f) {
    const RequestSection* s = findRequestSection(f.section);
    const std::string_view when = !f.readWhen.empty() ? f.readWhen : s ? s->readWhen : std::string_view();
    std::string text(f.help);
    if (!when.empty()) text.append(" (read with ").append(when).append(")");
    return text;
}

// Fields listed in one markdown row share everything but their name.
bool sameRow(const RequestField& a, const RequestField& b) {
    return a.section == b.section && a.type == b.type && a.noun == b.noun && a.lowest == b.lowest &&
           a.highest == b.highest && a.defaultText() == b.defaultText() && a.help == b.help &&
           a.readWhen == b.readWhen;
}

// `text` in lines of at most `width` columns, each after `indent` spaces,
// broken at spaces (a word longer than a line keeps a line of its own).
std::string wrapped(const std::string& text, std::size_t width, std::size_t indent) {
    const std::size_t room = width > indent ? width - indent : 1;
    std::string out, line;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && columns(line) + 1 + columns(word) > room) {
            out += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        if (!word.empty()) line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!line.empty()) out += std::string(indent, ' ') + line + "\n";
    return out;
}

// One field a block, for a terminal too narrow for the table: its name,
// then what it takes and its help, indented and wrapped to `width`.
std::string fieldBlock(const RequestField& f, std::size_t width) {
    std::string name = f.section.empty() ? std::string(f.name) : sectionText(f.section) + " " + std::string(f.name);
    std::string takes(fieldTypeName(f.type));
    if (!f.unit().empty()) takes += " (" + f.unit() + ")";
    if (!f.rangeText().empty()) takes += ": " + f.rangeText();
    const std::string byDefault = f.defaultText();
    if (byDefault == "required") takes += "; required";
    else if (!byDefault.empty()) takes += "; default " + byDefault;
    return name + "\n" + wrapped(takes, width, 4) + wrapped(helpWithCondition(f), width, 4);
}

}  // namespace

std::string requestFieldsText(std::optional<RequestMode> mode, std::optional<std::size_t> width) {
    const std::string table = requestFieldsText(mode);
    std::size_t widest = 0;
    for (std::size_t start = 0, end; start < table.size(); start = end + 1) {
        end = table.find('\n', start);
        widest = std::max(widest, columns(table.substr(start, end - start)));
    }
    if (!width || widest <= *width) return table;
    std::string text;
    for (const RequestField& f : requestFields())
        if (readBy(f, mode)) text += fieldBlock(f, *width);
    return text;
}

std::string requestFieldsText(std::optional<RequestMode> mode) {
    using Row = std::array<std::string, 7>;
    std::vector<Row> rows = {{"section", "field", "type", "unit", "range", "default", "help"}};
    for (const RequestField& f : requestFields())
        if (readBy(f, mode))
            rows.push_back({sectionText(f.section), std::string(f.name), std::string(fieldTypeName(f.type)), f.unit(),
                            f.rangeText(), f.defaultText(), helpWithCondition(f)});
    std::array<std::size_t, 7> width{};
    for (const Row& r : rows)
        for (std::size_t i = 0; i + 1 < r.size(); ++i) width[i] = std::max(width[i], columns(r[i]));
    std::string text;
    for (const Row& r : rows) {
        std::string line;
        for (std::size_t i = 0; i + 1 < r.size(); ++i) line += padded(r[i], width[i]) + "  ";
        text += line + r.back() + "\n";
    }
    return text;
}

std::string requestFieldsMarkdown(std::string_view section) {
    std::string text = "| Field | Meaning | Type | Unit | Range | Default |\n|---|---|---|---|---|---|\n";
    const auto fields = requestFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const RequestField& f = fields[i];
        if (f.section != section) continue;
        std::string names;
        names.append("`").append(f.name).append("`");
        while (i + 1 < fields.size() && sameRow(f, fields[i + 1])) names.append(", `").append(fields[++i].name).append("`");
        std::string defaultCell;
        if (f.defaultValue.empty())
            defaultCell = f.defaultNote;
        else
            defaultCell.append("`").append(f.defaultValue).append("`");
        text.append("| ").append(names).append(" | ").append(helpWithCondition(f)).append(" | ");
        text.append(fieldTypeName(f.type)).append(" | ").append(f.unit()).append(" | ").append(f.rangeText());
        text.append(" | ").append(defaultCell).append(" |\n");
    }
    return text;
}

}  // namespace tarn_request
