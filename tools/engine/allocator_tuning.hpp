// How the front end asks the allocator to treat the memory of its units.
#pragma once

namespace tarn_engine {

// Every work unit is a search of its own that allocates its buffers (a few
// hundred KB) and frees them at its end, thousands of times a second. With
// glibc's defaults those blocks are mapped and unmapped, or the heap is
// trimmed, each time, and the page faults of many threads at once
// serialise on the kernel's memory lock (eight threads ran ten days of the
// iv shape slower than four). This keeps freed memory in the heap, so a
// unit reuses the last one's. Process-wide; the first call does it.
void keepFreedMemory();

}  // namespace tarn_engine
