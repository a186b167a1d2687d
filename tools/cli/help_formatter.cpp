#include "cli/help_formatter.hpp"

namespace tarn_cli {

std::string valueWord(const std::string& typeName) {
    const std::size_t open = typeName.find('{'), close = typeName.find('}', open);
    if (open != std::string::npos && close != std::string::npos) {
        std::string words;
        for (const char c : typeName.substr(open + 1, close - open - 1))
            if (c != ' ') words += c == ',' ? '|' : c;
        return words;
    }
    const std::string type = typeName.substr(0, typeName.find(':'));
    if (type == "INT" || type == "UINT" || type == "FLOAT") return "N";
    if (type == "TEXT") return "VALUE";
    return type;
}

std::string HelpFormatter::make_option_name(const CLI::Option* option, bool positional) const {
    // "--no-csv-bom{false}": the value a negated flag stores is the parser's
    // business, not the reader's.
    std::string name = CLI::Formatter::make_option_name(option, positional);
    for (std::size_t open; (open = name.find('{')) != std::string::npos;) {
        const std::size_t close = name.find('}', open);
        name.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
    }
    return name;
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
    if (option->get_type_size() == 0) return "";  // a flag
    if (!option->nonpositional())  // the name says it; the usage line says whether it is required
        return option->get_expected_max() >= CLI::detail::expected_max_vector_size ? "..." : "";
    return " " + valueWord(option->get_type_name());
}

}  // namespace tarn_cli
