/*
 * Looks the mode's name up and prints the table of its fields; an empty name leaves the choice
 * empty, which stands for all fields.
 */
#include "cli/fields_command.hpp"

#include <cstdio>
#include <iostream>
#include <vector>

#include "common/nearest_name.hpp"
#include "common/terminal_text.hpp"
#include "request/request_fields.hpp"

namespace tarn_cli {

int fieldsCommand(const std::string& mode) {
    using namespace tarn_tools;
    std::optional<RequestMode> chosen;
    if (!mode.empty()) {
        chosen = requestModeByName(mode);
        if (!chosen) {
            std::string known;
            std::vector<std::string_view> names;
            for (std::size_t i = 0; i < kRequestModeCount; ++i) {
                names.push_back(requestModeName(static_cast<RequestMode>(i)));
                known += (known.empty() ? "" : ", ") + std::string(names.back());
            }
            // The hint is added only when some name is near enough; the full list is printed
            // either way.
            const auto near = nearestName(mode, names);
            std::fprintf(stderr, "tarn: fields: no mode \"%s\"%s; the modes are %s\n", terminalText(mode).c_str(),
                         near ? ("; did you mean \"" + *near + "\"?").c_str() : "", known.c_str());
            return 2;
        }
    }
    std::cout << requestFieldsText(chosen);
    std::cout.flush();
    // Flushing first makes a failed write, such as to a full disk, show in the stream's state and
    // so in the exit status.
    return std::cout ? 0 : 1;
}

}  // namespace tarn_cli
