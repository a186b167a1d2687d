#include "cli/show_command.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "cli/pager.hpp"
#include "cli/terminal_size.hpp"
#include "common/console.hpp"

namespace tarn_cli {

int showCommand(const ShowOptions& o) {
    if (o.csv) {
        writeCsv(o.path, std::cout, CsvOptions{o.rows, tarn_tools::isTerminal(stdout)});
        std::cout.flush();
        return std::cout ? 0 : 1;
    }
    ResultTable table(o.path, o.rows);
    const auto terminal = terminalSize(stdout);
    std::size_t lines = 0;
    // The last row of the screen is the shell's prompt.
    const bool longerThanScreen = !table.knownLineCount(lines) || (terminal && lines + 1 > terminal->rows);
    if (terminal && longerThanScreen) {
        if (auto pager = Pager::start()) {
            table.write(pager->stream());
            if (const int status = pager->finish(); status == 127) {
                std::fprintf(stderr, "tarn: the pager \"%s\" was not found; set PAGER to another, or to nothing for none\n",
                             std::getenv("PAGER") != nullptr ? std::getenv("PAGER") : "less");
                return 1;
            }
            return 0;
        }
    }
    table.write(std::cout);
    std::cout.flush();
    return std::cout ? 0 : 1;
}

}  // namespace tarn_cli
