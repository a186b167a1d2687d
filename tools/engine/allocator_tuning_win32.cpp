#include "engine/allocator_tuning.hpp"

namespace tarn_engine {

// Nothing to ask: the Windows heap under the C runtime keeps freed blocks
// of this size for reuse (its low-fragmentation front end) instead of
// giving them back to the system at every free.
void keepFreedMemory() {}

}  // namespace tarn_engine
