// Makes a search's checkpoints durable on a thread of its own, so that the
// writing thread never waits for the disk while units run. The writer hands
// it each point whose bytes it has written to the file; the syncer syncs
// the file's data (fdatasync) as often as new bytes come, and after a sync
// records the point it covers in the journal, at most twice a second, and
// syncs the journal in turn. So the journal names only bytes the disk
// holds, and at the end little is left to sync before "finished".
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/journal.hpp"
#include "engine/output_file.hpp"

namespace tarn_cli {

class CheckpointSyncer {
public:
    // `recorded`: the journal's last record when it starts.
    CheckpointSyncer(OutputFile& out, JournalWriter& journal, const Checkpoint& recorded,
                     std::chrono::milliseconds recordEvery);
    ~CheckpointSyncer() { stop(); }
    CheckpointSyncer(const CheckpointSyncer&) = delete;
    CheckpointSyncer& operator=(const CheckpointSyncer&) = delete;

    // From the writing thread: the file holds the bytes of `point` (written
    // to the file, not only buffered). Rethrows a failure of the syncer.
    void written(const Checkpoint& point);
    // Ends the thread; the last point recorded in the journal, which is
    // durable also when a later sync failed.
    Checkpoint stop();
    // After stop(): rethrows a failure of the syncer.
    void rethrowFailure() const;

private:
    void run();

    OutputFile& out_;
    JournalWriter& journal_;
    const std::chrono::milliseconds recordEvery_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Checkpoint> written_;  // the latest point handed over, not yet synced
    Checkpoint recorded_;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace tarn_cli
