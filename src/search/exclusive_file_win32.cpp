#include "search/exclusive_file.hpp"

#include <share.h>

namespace tarn {

std::FILE* openExclusive(const char* name) { return ::_fsopen(name, "wb", _SH_DENYRW); }

}  // namespace tarn
