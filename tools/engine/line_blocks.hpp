// Reused buffers for the lines of work units on their way to the file.
//
// A worker formats the lines of its units into a block of fixed size, one
// unit after another; each unit's bytes in it are a segment, which the
// writer hands to the file as it is (no second copy). A block goes back to
// the pool when its worker has moved on and every segment in it has been
// written or discarded, and is then reused, so a search allocates blocks
// only while its lines in flight grow and touches no fresh memory after.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace tarn_engine {

// Writes of at least this much reach the file, so the block size too.
inline constexpr std::size_t kLineBlockBytes = std::size_t{1} << 20;

struct LineBlock {
    std::unique_ptr<char[]> data{new char[kLineBlockBytes]};
    std::size_t used = 0;
    int holders = 0;  // its worker, while filling it, and every segment not yet written

    std::size_t room() const { return kLineBlockBytes - used; }
};

// Bytes of one unit in one block.
struct LineSegment {
    LineBlock* block = nullptr;
    std::size_t begin = 0, end = 0;

    std::size_t size() const { return end - begin; }
    std::string_view bytes() const { return {block->data.get() + begin, size()}; }
};

// Not thread-safe: the pipeline calls it under its own lock.
class LineBlockPool {
public:
    // An empty block with one holder.
    LineBlock* acquire();
    void hold(LineBlock* block) { ++block->holders; }
    // Drops one holder; the last one puts the block back for reuse.
    void release(LineBlock* block);
    std::size_t bytesInUse() const { return (blocks_.size() - free_.size()) * kLineBlockBytes; }

private:
    std::vector<std::unique_ptr<LineBlock>> blocks_;
    std::vector<LineBlock*> free_;
};

}  // namespace tarn_engine
