#include "web/progress_feed.hpp"

namespace tarn_web {

void ProgressFeed::publish(std::string snapshot) {
    {
        std::lock_guard lock(mutex_);
        snapshot_ = std::move(snapshot);
        ++version_;
    }
    changed_.notify_all();
}

std::string ProgressFeed::waitNewer(uint64_t& seen, std::chrono::milliseconds timeout) {
    const std::atomic<bool> never{false};
    return waitNewer(seen, timeout, never);
}

std::string ProgressFeed::waitNewer(uint64_t& seen, std::chrono::milliseconds timeout, const std::atomic<bool>& cancel) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return version_ > seen || closed_ || cancel.load(); });
    seen = version_;
    return snapshot_;
}

void ProgressFeed::wakeAll() {
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

void ProgressFeed::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

bool ProgressFeed::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace tarn_web
