/*
 * Writes the bash and zsh completion scripts from the command-line parser's own data, so a
 * subcommand or option added there shows up in both without a change here. commandsOf() walks the
 * subcommands and argumentOf() boils each option down to the few facts a script needs. bashCase()
 * and zshCase() turn one command into one case branch, and the two public functions set those
 * branches into the fixed frame of the script. Nothing is kept between calls; the result is a
 * string for the caller to print.
 */
#include "cli/shell_completion.hpp"

#include <CLI/CLI.hpp>

namespace tarn_cli {
namespace {

// What one option or positional of a subcommand takes.
struct Argument {
    std::vector<std::string> names;  // "-o", "--output"; empty for a positional
    std::string description;
    bool takesValue = false;
    bool repeats = false;             // a positional taking any number of words
    bool file = false;                // the value (or positional) is a path
    std::vector<std::string> values;  // the words it takes, when listed
};

struct Command {
    std::string name, description;
    std::vector<Argument> options, positionals;
};

// The words of a validator's "{txt,csv}" in a type name such as "TEXT:{txt,csv}".
std::vector<std::string> listedValues(const std::string& typeName) {
    // In "TEXT:{txt,csv}" the braces stand at 5 and 13, so the 7 characters from 6 on are split
    // into "txt" and "csv". A type name without both braces gives an empty list, which callers
    // read as "no fixed words".
    std::vector<std::string> values;
    const std::size_t open = typeName.find('{'), close = typeName.find('}', open);
    if (open == std::string::npos || close == std::string::npos) return values;
    std::string word;
    for (const char c : typeName.substr(open + 1, close - open - 1)) {
        if (c == ',') values.push_back(word), word.clear();
        else if (c != ' ') word += c;
    }
    // The last word has no comma after it, so the loop leaves it unsaved.
    values.push_back(word);
    return values;
}

// Short names go in before long ones, an order zshCase() relies on. An option left with no names
// at all is a positional, and the code below tests for just that.
Argument argumentOf(const CLI::Option& o) {
    Argument a;
    for (const auto& s : o.get_snames()) a.names.push_back("-" + s);
    for (const auto& l : o.get_lnames()) a.names.push_back("--" + l);
    a.description = o.get_description();
    a.takesValue = o.get_items_expected_max() > 0;
    a.repeats = a.names.empty() && o.get_items_expected_max() > 1;
    a.values = listedValues(o.get_type_name());
    // rfind() with position 0 tests for a prefix. Listed words win over paths; a positional that
    // takes a value and lists no words is taken for a path until commandsOf() says otherwise.
    a.file = a.values.empty() && (o.get_type_name().rfind("FILE", 0) == 0 || (a.names.empty() && a.takesValue));
    return a;
}

std::vector<Command> commandsOf(const CLI::App& app, const PositionalWords& words) {
    std::vector<Command> commands;
    // The filter that accepts everything is needed: without one, CLI11 returns only the
    // subcommands found on the parsed command line.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        Command c{sub->get_name(), sub->get_description(), {}, {}};
        for (const CLI::Option* o : sub->get_options()) {
            Argument a = argumentOf(*o);
            if (!a.names.empty()) {
                c.options.push_back(a);
                continue;
            }
            // The words are looked up by command name and given to each positional of that
            // command. Clearing file stops the scripts from offering paths in their place.
            if (const auto w = words.find(c.name); w != words.end()) a.values = w->second, a.file = false;
            c.positionals.push_back(a);
        }
        commands.push_back(c);
    }
    return commands;
}

std::string joined(const std::vector<std::string>& words, const char* between = " ") {
    std::string text;
    for (const auto& w : words) text += (text.empty() ? "" : between) + w;
    return text;
}

// Builds two steps for the shell. The inner case looks at the word before the cursor and, if that
// is an option with a value, completes the value and returns. Otherwise a word starting with a
// dash gets the option names and any other word the positionals.
std::string bashCase(const Command& c) {
    std::string text = "        " + c.name + ")\n            case \"$prev\" in\n";
    std::vector<std::string> optionWords;
    for (const Argument& o : c.options) {
        optionWords.insert(optionWords.end(), o.names.begin(), o.names.end());
        // An option without a value gets no branch, so the word after it is completed like any
        // other.
        if (!o.takesValue) continue;
        text += "                " + joined(o.names, "|") + ") ";
        if (!o.values.empty()) text += "COMPREPLY=($(compgen -W \"" + joined(o.values) + "\" -- \"$cur\")); return ;;\n";
        else if (o.file) text += "COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
        else text += "return ;;\n";
    }
    text += "            esac\n";
    text += "            if [[ $cur == -* ]]; then\n                COMPREPLY=($(compgen -W \"" + joined(optionWords) +
            "\" -- \"$cur\"))\n";
    std::vector<std::string> positionalWords;
    bool files = false;
    // The bash script does not track which positional the cursor is on, so the words of all of
    // them are pooled. Paths are offered only when none has listed words.
    for (const Argument& p : c.positionals) {
        positionalWords.insert(positionalWords.end(), p.values.begin(), p.values.end());
        files = files || p.file;
    }
    if (!positionalWords.empty())
        text += "            else\n                COMPREPLY=($(compgen -W \"" + joined(positionalWords) + "\" -- \"$cur\"))\n";
    else if (files)
        text += "            else\n                COMPREPLY=($(compgen -f -- \"$cur\"))\n";
    text += "            fi ;;\n";
    return text;
}

// Text inside a single-quoted zsh word, with a backslash before each of
// `special` (brackets in an option's explanation, colons in a message).
std::string zshText(const std::string& s, const char* special = "[]:") {
    std::string out;
    for (const char c : s) {
        // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped
        // quote added and the word reopened: don't becomes don'\''t. A backslash is doubled
        // whatever `special` holds.
        if (c == '\'') out += "'\\''";
        else if (c == '\\' || std::string_view(special).find(c) != std::string_view::npos) out += std::string("\\") + c;
        else out += c;
    }
    return out;
}

// The single space tells _arguments that a value is expected but that there is nothing to offer
// for it.
std::string zshAction(const Argument& a) {
    if (!a.values.empty()) return "(" + joined(a.values) + ")";
    return a.file ? "_files" : " ";
}

std::string zshCase(const Command& c) {
    std::string text = "        " + c.name + ")\n            _arguments -s";
    for (const Argument& o : c.options) {
        // The message after the first colon is the last name without its two dashes, which is the
        // long one where there is one.
        const std::string spec = "[" + zshText(o.description, "[]") + "]" +
                                 (o.takesValue ? ":" + zshText(o.names.back().substr(2)) + ":" + zshAction(o) : "");
        if (o.names.size() == 1) {
            text += " \\\n                '" + o.names[0] + spec + "'";
        } else {
            // The names in brackets exclude each other once one is used. The braces stand outside
            // the quotes so that zsh expands them into one spec per name: '(-o
            // --output)'{-o,--output}'[...]'.
            text += " \\\n                '(" + joined(o.names) + ")'{" + joined(o.names, ",") + "}'" + spec + "'";
        }
    }
    for (std::size_t n = 0; n < c.positionals.size(); ++n) {
        const Argument& p = c.positionals[n];
        // zsh counts positionals from 1, hence n + 1; a repeating one takes "*", which covers all
        // the remaining words.
        text += " \\\n                '" + (p.repeats ? std::string("*") : std::to_string(n + 1)) + ":" +
                zshText(p.description) + ":" + zshAction(p) + "'";
    }
    return text + " ;;\n";
}

}  // namespace

// The loop in the script takes the first word before the cursor that is a command name, so options
// ahead of it are passed over. Until there is one, sub stays empty and the command names are
// offered with the global options.
std::string bashCompletion(const CLI::App& app, const PositionalWords& words) {
    const std::vector<Command> commands = commandsOf(app, words);
    std::vector<std::string> names;
    for (const Command& c : commands) names.push_back(c.name);
    std::string text =
        "# bash completion for tarn, written by `tarn completion bash`\n"
        "_tarn() {\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} sub= i\n"
        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "        case ${COMP_WORDS[i]} in\n"
        "            " + joined(names, "|") + ") sub=${COMP_WORDS[i]}; break ;;\n"
        "        esac\n"
        "    done\n"
        "    case $sub in\n"
        "        '') COMPREPLY=($(compgen -W \"" + joined(names) + " --help --version\" -- \"$cur\")) ;;\n";
    for (const Command& c : commands) text += bashCase(c);
    text += "    esac\n}\ncomplete -o filenames -F _tarn tarn\n";
    return text;
}

// The outer _arguments call only sets $state: the first word leads to the list of commands, later
// ones to the branch that $line[1] picks, where zshCase() has written a second _arguments call.
std::string zshCompletion(const CLI::App& app, const PositionalWords& words) {
    const std::vector<Command> commands = commandsOf(app, words);
    std::string text =
        "#compdef tarn\n"
        "# zsh completion for tarn, written by `tarn completion zsh`\n"
        "_tarn() {\n"
        "    local curcontext=$curcontext state line\n"
        "    local -a commands\n"
        "    commands=(\n";
    // _describe splits each entry at its first colon, the one put in here, so colons in the
    // description need no backslash and `special` is empty.
    for (const Command& c : commands) text += "        '" + c.name + ":" + zshText(c.description, "") + "'\n";
    text +=
        "    )\n"
        "    _arguments -C '(- *)--version[print the version]' '(- *)--help[print help]' '1: :->command' '*:: :->argument'\n"
        "    case $state in\n"
        "        command) _describe command commands ;;\n"
        "        argument)\n"
        "    case $line[1] in\n";
    for (const Command& c : commands) text += zshCase(c);
    text += "    esac ;;\n    esac\n}\n_tarn \"$@\"\n";
    return text;
}

}  // namespace tarn_cli
