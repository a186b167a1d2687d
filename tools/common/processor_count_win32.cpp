#include "common/processor_count.hpp"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

namespace tarn_tools {

int usableProcessorCount() {
    DWORD_PTR process = 0, system = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) || process == 0)
        return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
    // A mask narrower than its processor group's is a restriction the
    // user chose: those processors only. An unrestricted process may use
    // every group (Windows 11 spreads its threads over all of them), and
    // the mask shows one group of at most 64 processors.
    if (process != system) return std::max(std::popcount(static_cast<unsigned long long>(process)), 1);
    return static_cast<int>(std::max<DWORD>(::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS), 1));
}

}  // namespace tarn_tools
