// Text from files made safe to print on a terminal: nothing in it can move
// the cursor, clear the screen, set the window title or reorder the text.
#pragma once

#include <string>
#include <string_view>

namespace tarn_tools {

// `text` with every control character (C0, DEL and the C1 range) and every
// byte that is not part of valid UTF-8 written as `\xNN`, and the
// bidirectional-override and isolate marks as `\uNNNN`; valid UTF-8 is kept
// as it is. With `keepLineBreaks`, LF and TAB stay (for multi-line messages
// of our own that quote a file). A backslash is kept: the escapes are for
// reading, not for decoding back.
std::string terminalText(std::string_view text, bool keepLineBreaks = false);

}  // namespace tarn_tools
