// The bytes of a request file before any parser sees them: requests are
// UTF-8 text. A UTF-16 file, a Shift-JIS file or stray NUL bytes are named
// for what they are, with the line and column, rather than left to the
// parser (whose messages would quote the bytes as mojibake).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarn_request {

// The text without a leading UTF-8 byte order mark (editors on Windows add one).
std::string_view withoutUtf8Bom(std::string_view text);

// Why the text is not a UTF-8 request, or nothing when it is. The message
// quotes no byte of the text, only their values.
std::optional<std::string> requestTextProblem(std::string_view text);

}  // namespace tarn_request
