// Shell completion scripts made from the command line's own definition, so
// that they offer exactly the subcommands and options tarn takes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tarn_cli {

// Words a positional argument takes, by subcommand, where its definition
// does not list them (the modes of `tarn example`).
using PositionalWords = std::map<std::string, std::vector<std::string>>;

// A script for bash (`complete -F`) or zsh (`#compdef`). An option value
// is completed from its validator's list ({txt,csv}), as a file name when
// its type is FILE, and not at all otherwise; positionals are file names
// unless `words` lists them.
std::string bashCompletion(const CLI::App& app, const PositionalWords& words);
std::string zshCompletion(const CLI::App& app, const PositionalWords& words);

}  // namespace tarn_cli
