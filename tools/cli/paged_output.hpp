// Output for a person at a terminal: through the pager ($PAGER, pager.hpp)
// when it is longer than the screen, else straight to standard output.
#pragma once

#include <functional>
#include <ostream>

namespace tarn_cli {

// Runs `write` into the pager when `page` (standard output is a terminal and
// the text is longer than its screen) and a pager starts, else into
// standard output. 0 when written (also when the pager was quit early), 1
// when standard output failed or the pager was not found (said on stderr).
int writePaged(bool page, const std::function<void(std::ostream&)>& write);

}  // namespace tarn_cli
