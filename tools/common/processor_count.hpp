// How many logical processors this process may run on.
#pragma once

namespace tarn_tools {

// Every logical processor of the process's affinity (a `taskset` or
// `start /affinity` narrows it), at least 1.
int usableProcessorCount();

}  // namespace tarn_tools
