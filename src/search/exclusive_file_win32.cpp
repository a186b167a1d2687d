/*
 * Opens and cuts the result file through the Microsoft C runtime, with sharing denied at opening.
 */
#include "search/exclusive_file.hpp"

#include <io.h>
#include <share.h>

namespace tarn {

std::FILE* openExclusive(const char* name) { return ::_fsopen(name, "wb", _SH_DENYRW); }

bool truncateFile(std::FILE* file, uint64_t length) {
    return ::_chsize_s(::_fileno(file), static_cast<__int64>(length)) == 0;
}

}  // namespace tarn
