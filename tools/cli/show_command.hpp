// `tarn show`: a result file as a table or CSV on standard output, through
// the pager when the table is longer than the terminal.
#pragma once

#include <string>

#include "engine/result_table.hpp"

namespace tarn_cli {

struct ShowOptions {
    std::string path;
    bool csv = false;
    tarn_engine::RowSelection rows;
};

// Exit status 0 when shown (also when a pager was quit early), 1 when the
// output failed; throws std::runtime_error when the file cannot be shown.
int showCommand(const ShowOptions& options);

}  // namespace tarn_cli
