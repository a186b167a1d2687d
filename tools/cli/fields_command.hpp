// `tarn fields [MODE]`: the request fields a mode reads, from the table the
// TOML reader uses.
#pragma once

#include <string>

namespace tarn_cli {

// Prints the table for MODE (every field when MODE is empty), on a terminal
// fitted to its width and paged when longer than its screen; an unknown
// mode is refused with the list of modes (exit 2).
int fieldsCommand(const std::string& mode);

}  // namespace tarn_cli
