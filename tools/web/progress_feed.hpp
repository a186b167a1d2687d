// The latest state of the jobs for the live pages: every change bumps a
// version; a page's stream waits for a version newer than the one it sent.
// Pages read the one shared snapshot, so the work does not grow with the
// number of pages.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace tarn_web {

class ProgressFeed {
public:
    // Replaces the snapshot (a JSON text of every job) and wakes the streams.
    void publish(std::string snapshot);
    // The snapshot once its version is above `seen`, or after `timeout`
    // with the current one (a keep-alive); `seen` is set to its version.
    std::string waitNewer(uint64_t& seen, std::chrono::milliseconds timeout);
    // The same, ending early when `cancel` is set (and wakeAll() called).
    std::string waitNewer(uint64_t& seen, std::chrono::milliseconds timeout, const std::atomic<bool>& cancel);
    void wakeAll();
    // Wakes every waiting stream, for the server's end.
    void close();
    bool closed() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string snapshot_ = "[]";
    uint64_t version_ = 0;
    bool closed_ = false;
};

}  // namespace tarn_web
