#include "engine/allocator_tuning.hpp"

#include <malloc.h>

#include <mutex>

namespace tarn_engine {

void keepFreedMemory() {
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 256 << 20);  // blocks below this come from the heap
        mallopt(M_TRIM_THRESHOLD, 1 << 30);    // and the heap is not handed back
    });
}

}  // namespace tarn_engine
