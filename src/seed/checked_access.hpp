// Bounds checks on the stream readers, compiled into the sanitizer and fuzz
// builds (TARN_CHECKED_ACCESS) and out of every other build. A read of a
// table position that the current seed has not filled, or of an MT19937
// output that was not prepared, stops the process there instead of quietly
// reading another seed's values.
#pragma once

#if defined(TARN_CHECKED_ACCESS)
#include <cstdlib>
#define TARN_CHECK(condition) ((condition) ? static_cast<void>(0) : std::abort())
#else
#define TARN_CHECK(condition) static_cast<void>(0)
#endif
