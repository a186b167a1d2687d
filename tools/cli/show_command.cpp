/*
 * Prints one result file either as CSV straight to standard output or as a table measured against
 * the terminal first. A table that is too long, or whose length is not known, goes through a
 * pager; if none starts, it is written directly. A cut last line is asked about after the rows are
 * written and noted on standard error, so redirected output holds rows alone.
 */
#include "cli/show_command.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "cli/pager.hpp"
#include "cli/terminal_size.hpp"
#include "common/console.hpp"
#include "common/terminal_text.hpp"

namespace tarn_cli {
namespace {

void noteCutLine(const std::string& path) {
    std::fprintf(stderr,
                 "tarn: %s: the last line is cut off (it has no line end) and is left out: the file of a search "
                 "stopped at once; tarn search --resume cuts it back and goes on\n",
                 tarn_tools::terminalText(path).c_str());
}

}  // namespace

int showCommand(const ShowOptions& o) {
    if (o.csv) {
        const bool cut = writeCsv(o.path, std::cout, CsvOptions{o.rows, tarn_tools::isTerminal(stdout)});
        // Flushed before the stream is tested, since a full disk may only show up here.
        std::cout.flush();
        if (cut) noteCutLine(o.path);
        return std::cout ? 0 : 1;
    }
    ResultTable table(o.path, o.rows);
    const auto terminal = terminalSize(stdout);
    std::size_t lines = 0;
    // The last row of the screen is the shell's prompt.
    const bool longerThanScreen = !table.knownLineCount(lines) || (terminal && lines + 1 > terminal->rows);
    // With 24 rows, 23 lines print directly and 24 go to the pager.
    if (terminal && longerThanScreen) {
        if (auto pager = Pager::start()) {
            table.write(pager->stream());
            const int status = pager->finish();
            if (table.lastLineCut()) noteCutLine(o.path);
            // 127 is what shells return for a command not found; other statuses count as shown.
            if (status == 127) {
                std::fprintf(stderr, "tarn: the pager \"%s\" was not found; set PAGER to another, or to nothing for none\n",
                             std::getenv("PAGER") != nullptr ? std::getenv("PAGER") : "less");
                return 1;
            }
            return 0;
        }
    }
    table.write(std::cout);
    std::cout.flush();
    if (table.lastLineCut()) noteCutLine(o.path);
    return std::cout ? 0 : 1;
}

}  // namespace tarn_cli
