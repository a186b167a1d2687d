/*
 * Hands out blocks with a count of their holders: a new one is allocated only when none is free,
 * and the last release queues it for reuse.
 */
#include "engine/line_blocks.hpp"

namespace tarn_engine {

LineBlock* LineBlockPool::acquire() {
    LineBlock* block = nullptr;
    if (free_.empty()) {
        blocks_.push_back(std::make_unique<LineBlock>());
        block = blocks_.back().get();
    } else {
        block = free_.back();
        free_.pop_back();
    }
    block->used = 0;
    block->holders = 1;
    return block;
}

void LineBlockPool::release(LineBlock* block) {
    if (--block->holders == 0) free_.push_back(block);
}

}  // namespace tarn_engine
