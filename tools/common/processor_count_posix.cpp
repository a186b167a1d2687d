/*
 * Counts the processors in the calling thread's affinity mask, or the hardware's when the mask
 * cannot be read, and never returns less than 1.
 */
#include "common/processor_count.hpp"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace tarn_tools {

int usableProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

}  // namespace tarn_tools
