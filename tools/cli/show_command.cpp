/*
 * Prints a result file as CSV straight to standard output, or as a table that is paged when it may
 * not fit the screen. Either way a cut last line is noted on stderr only after the output has been
 * written.
 */
#include "cli/show_command.hpp"

#include <cstdio>
#include <iostream>

#include "cli/paged_output.hpp"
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
        const bool cut =
            tarn_engine::writeCsv(o.path, std::cout, tarn_engine::CsvOptions{o.rows, tarn_tools::isTerminal(stdout)});
        std::cout.flush();
        if (cut) noteCutLine(o.path);
        return std::cout ? 0 : 1;
    }
    tarn_engine::ResultTable table(o.path, o.rows);
    const auto terminal = terminalSize(stdout);
    // An unknown line count is treated as too long. On 24 rows, 23 lines are printed directly and
    // 24 go to the pager; without a terminal nothing is paged.
    std::size_t lines = 0;
    // The last row of the screen is the shell's prompt.
    const bool longerThanScreen = !table.knownLineCount(lines) || (terminal && lines + 1 > terminal->rows);
    const int status = writePaged(terminal && longerThanScreen, [&table](std::ostream& out) { table.write(out); });
    if (table.lastLineCut()) noteCutLine(o.path);
    return status;
}

}  // namespace tarn_cli
