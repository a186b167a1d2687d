// Text files that Windows tools write in UTF-16: Windows PowerShell's ">"
// (`tarn example iv > iv.toml`) and Notepad's "UTF-16" encodings, both
// with a byte order mark.
#pragma once

#include <string>

namespace tarn_tools {

// Converts `text` to UTF-8 in place when it starts with a UTF-16 byte order
// mark (little or big endian); any other text is left as it is. False, with
// `error` set, for UTF-16 that is cut short or pairs no surrogates.
bool utf8FromUtf16File(std::string& text, std::string& error);

}  // namespace tarn_tools
