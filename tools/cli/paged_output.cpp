/*
 * Runs the writer once, into a started pager or else into standard output, and turns the outcome
 * into an exit status.
 */
#include "cli/paged_output.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "cli/pager.hpp"

namespace tarn_cli {

int writePaged(bool page, const std::function<void(std::ostream&)>& write) {
    if (page)
        if (auto pager = Pager::start()) {
            write(pager->stream());
            // 127 is the shell's status for a command it cannot find; other statuses count as
            // written.
            if (pager->finish() == 127) {
                std::fprintf(stderr, "tarn: the pager \"%s\" was not found; set PAGER to another, or to nothing for none\n",
                             std::getenv("PAGER") != nullptr ? std::getenv("PAGER") : "less");
                return 1;
            }
            return 0;
        }
    write(std::cout);
    std::cout.flush();
    return std::cout ? 0 : 1;
}

}  // namespace tarn_cli
