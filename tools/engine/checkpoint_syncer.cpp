#include "engine/checkpoint_syncer.hpp"

namespace tarn_cli {
namespace {

constexpr auto kSyncEvery = std::chrono::milliseconds(50);

}  // namespace

CheckpointSyncer::CheckpointSyncer(OutputFile& out, JournalWriter& journal, const Checkpoint& recorded,
                                   std::chrono::milliseconds recordEvery)
    : out_(out), journal_(journal), recordEvery_(recordEvery), recorded_(recorded), thread_([this] { run(); }) {}

void CheckpointSyncer::written(const Checkpoint& point) {
    std::lock_guard lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    written_ = point;
    wake_.notify_one();
}

Checkpoint CheckpointSyncer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wake_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
    return recorded_;
}

void CheckpointSyncer::rethrowFailure() const {
    if (failure_) std::rethrow_exception(failure_);
}

void CheckpointSyncer::run() {
    auto lastRecord = std::chrono::steady_clock::time_point{}, lastSync = lastRecord;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || written_.has_value(); });
        if (stopping_) return;
        // Not more often than kSyncEvery: fewer calls for the same bytes,
        // and still little left to sync when the units end.
        if (wake_.wait_until(lock, lastSync + kSyncEvery, [&] { return stopping_; })) return;
        lastSync = std::chrono::steady_clock::now();
        const Checkpoint point = *written_;
        written_.reset();
        lock.unlock();
        try {
            // Every byte written before the point was handed over is in
            // this sync; the writer goes on writing meanwhile.
            out_.syncWritten();
            const auto now = std::chrono::steady_clock::now();
            if (point.nextUnit != recorded_.nextUnit && now - lastRecord >= recordEvery_) {
                journal_.record(point);
                journal_.sync();
                lastRecord = now;
                lock.lock();
                recorded_ = point;
                continue;
            }
        } catch (...) {
            lock.lock();
            failure_ = std::current_exception();
            return;
        }
        lock.lock();
    }
}

}  // namespace tarn_cli
