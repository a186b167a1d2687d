/*
 * Turns an optional mode name into the table of request fields, or into an error that lists the
 * known modes. The name is resolved first, so an unknown one ends with status 2 before any of the
 * table is built. The table is then made as one string, because its line count decides whether it
 * goes through the pager.
 */
#include "cli/fields_command.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "cli/paged_output.hpp"
#include "cli/terminal_size.hpp"
#include "common/nearest_name.hpp"
#include "common/terminal_text.hpp"
#include "request/request_fields.hpp"

namespace tarn_cli {

int fieldsCommand(const std::string& mode) {
    std::optional<tarn_request::RequestMode> chosen;
    if (!mode.empty()) {
        chosen = tarn_request::requestModeByName(mode);
        if (!chosen) {
            std::string known;
            std::vector<std::string_view> names;
            for (std::size_t i = 0; i < tarn_request::kRequestModeCount; ++i) {
                names.push_back(tarn_request::requestModeName(static_cast<tarn_request::RequestMode>(i)));
                known += (known.empty() ? "" : ", ") + std::string(names.back());
            }
            const auto near = tarn_tools::nearestName(mode, names);
            std::fprintf(stderr, "tarn: fields: no mode \"%s\"%s; the modes are %s\n", tarn_tools::terminalText(mode).c_str(),
                         near ? ("; did you mean \"" + *near + "\"?").c_str() : "", known.c_str());
            return 2;
        }
    }
    // On a terminal: fitted to its width, and paged when longer than it.
    const auto terminal = terminalSize(stdout);
    const std::string text =
        tarn_request::requestFieldsText(chosen, terminal ? std::optional(terminal->columns) : std::nullopt);
    // One row is kept free below the text: on a 24-row terminal 23 lines are printed directly and
    // 24 are paged. Without a terminal there is no width to fit and no paging.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return writePaged(terminal && lines + 1 > terminal->rows, [&text](std::ostream& out) { out << text; });
}

}  // namespace tarn_cli
