// The help of tarn and its subcommands as a person reads it: an option's
// value named by a word (N, FILE, txt|csv) rather than by the parser's type
// and checks ("INT:INT in [1 - 4096]", "TEXT:{txt,csv}"), a flag with a
// negated name shown as its two names ("--csv-bom,--no-csv-bom"), a
// positional by its name alone.
#pragma once

#include <CLI/CLI.hpp>

namespace tarn_cli {

class HelpFormatter final : public CLI::Formatter {
public:
    std::string make_option_name(const CLI::Option* option, bool positional) const override;
    std::string make_option_opts(const CLI::Option* option) const override;
};

// The word for an option's value from its parser type name: the words of a
// listed choice joined by '|', "N" for a number, the name it was given
// otherwise ("FILE", "K/N").
std::string valueWord(const std::string& typeName);

}  // namespace tarn_cli
