// The open progress streams of the pages. A client that vanishes without
// closing its connection is only noticed at the next write, so the number
// of streams is bounded by closing the oldest when a new page comes: a
// live page reconnects by itself, a dead one frees its thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace tarn_web {

class EventStreams {
public:
    explicit EventStreams(std::size_t limit) : limit_(limit) {}

    // A new stream's flag: set when the stream is to end.
    std::shared_ptr<std::atomic<bool>> open();
    void close(const std::shared_ptr<std::atomic<bool>>& stream);
    std::size_t count() const;

private:
    std::size_t limit_;
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<std::atomic<bool>>> open_;
};

}  // namespace tarn_web
