/*
 * Holds the end flags of the open streams, oldest first, under one mutex; each flag is shared, so
 * it outlives its removal here.
 */
#include "web/event_streams.hpp"

#include <algorithm>

namespace tarn_web {

std::shared_ptr<std::atomic<bool>> EventStreams::open() {
    auto stream = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(mutex_);
    while (open_.size() >= limit_) {
        open_.front()->store(true);
        open_.pop_front();
    }
    open_.push_back(stream);
    return stream;
}

void EventStreams::close(const std::shared_ptr<std::atomic<bool>>& stream) {
    std::lock_guard lock(mutex_);
    // Compares pointers, not flag values; a stream open() has already dropped is simply not found.
    open_.erase(std::remove(open_.begin(), open_.end(), stream), open_.end());
}

std::size_t EventStreams::count() const {
    std::lock_guard lock(mutex_);
    return open_.size();
}

}  // namespace tarn_web
