#include "engine/unit_pipeline.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/allocator_tuning.hpp"
#include "engine/checkpoint_syncer.hpp"
#include "engine/line_blocks.hpp"
#include "modes/mode_search.hpp"
#include "search/caller_cells.hpp"
#include "search/line_sink.hpp"
#include "search/line_store.hpp"
#include "engine/stop_signals.hpp"

namespace tarn_cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTick = std::chrono::milliseconds(100);
// The writer looks for finished units this often; workers wake it sooner
// only when much is waiting, so units of tens of microseconds do not cost a
// wake-up each.
constexpr auto kWriterPoll = std::chrono::milliseconds(1);
constexpr auto kCheckpointEvery = std::chrono::milliseconds(500);
// Units in flight a thread: enough that a writer kept off its core for a
// few milliseconds (a busy machine) does not stall the workers even when a
// unit takes only tens of microseconds.
constexpr std::size_t kUnitsAheadPerThread = 64;

// One unit in flight: its own cells and the segments of its lines handed
// over but not yet taken by the writer. A cache line of its own: its worker
// writes the cells while other workers write theirs.
struct alignas(64) Slot {
    std::size_t unit = SIZE_MAX;
    std::vector<LineSegment> segments;
    uint64_t lines = 0;  // its worker's until done
    bool done = false;
    bool stopped = false;  // its search was asked to stop: discarded
    struct alignas(4) Cells {
        int32_t progress = 0, count = 0, cont = 1, year = 0, month = 0, day = 0;
    } cells;

    void reset(std::size_t u) {
        unit = u;
        segments.clear();
        lines = 0;
        done = stopped = false;
        cells = Cells{};
    }
    tarn::CallerCells view() {
        return tarn::CallerCells(&cells.progress, &cells.count, &cells.cont, &cells.year, &cells.month, &cells.day);
    }
    void requestStop() { std::atomic_ref<int32_t>(cells.cont).store(0, std::memory_order_release); }
    int32_t reportedLines() { return std::atomic_ref<int32_t>(cells.count).load(std::memory_order_relaxed); }
};

// The block a worker formats into, from one unit to the next, and where the
// running unit's bytes in it begin.
struct WorkerLines {
    LineBlock* block = nullptr;
    std::size_t begin = 0;
};

class WorkUnitSource final : public UnitSource {
public:
    explicit WorkUnitSource(const WorkUnits& units) : units_(units) {}
    tarn::SearchRequest request(std::size_t unit) const override { return units_.request(unit); }
    std::optional<tarn::WalkDate> day(std::size_t unit) const override { return units_.point(unit).date; }

private:
    const WorkUnits& units_;
};

class Pipeline {
public:
    Pipeline(const UnitSource& units, UnitRange range, const Checkpoint& start, OutputFile& out, JournalWriter* journal,
             PipelineObserver& observer, const PipelineOptions& options)
        : units_(units),
          range_(range),
          out_(out),
          journal_(journal),
          observer_(observer),
          options_(options),
          window_(static_cast<std::size_t>(std::max(options.threads, 1)) * kUnitsAheadPerThread),
          slots_(window_),
          budget_(options.memoryBudget + static_cast<std::size_t>(std::max(options.threads, 1)) * kLineBlockBytes),
          firstUnit_(start.nextUnit),
          end_(range.end),
          head_(start.nextUnit),
          next_(start.nextUnit),
          finished_(start.nextUnit - range.first),
          committed_(start),
          durable_(start),
          lastRecorded_(start.nextUnit) {}

    PipelineResult run() {
        if (journal_ != nullptr) syncer_.emplace(out_, *journal_, committed_, kCheckpointEvery);
        std::vector<std::thread> workers;
        for (int i = 0; i < std::max(options_.threads, 1); ++i) workers.emplace_back([this] { work(); });
        std::exception_ptr failure;
        try {
            writeInOrder();
        } catch (...) {
            failure = std::current_exception();
            std::lock_guard lock(mutex_);
            stopAll();
        }
        for (auto& w : workers) w.join();
        if (syncer_) {
            durable_ = syncer_->stop();
            try {
                syncer_->rethrowFailure();
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
            syncer_.reset();
        }
        PipelineResult result;
        if (!failure) {
            try {
                std::unique_lock lock(mutex_);
                drainFinished();  // units that finished whole before the stop
                writeQueued(lock);
                out_.truncate(committed_.fileLength);
                durable_ = committed_;
                vouchFor(committed_);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (failure) {
            // Back to the last checkpoint known to be in the file, so that it
            // holds whole units and a resume goes on from there.
            try {
                out_.truncate(durable_.fileLength);
            } catch (const OutputError&) {
            }
            std::rethrow_exception(failure);
        }
        if (workerError_) std::rethrow_exception(workerError_);
        result.last = committed_;
        result.complete = committed_.nextUnit == range_.end;
        result.signal = signal_;
        return result;
    }

private:
    // The sink of one unit: each line once, straight into the worker's
    // block, with its line end; a full block is handed over and another
    // taken.
    class SlotSink final : public tarn::LineSink {
    public:
        SlotSink(Pipeline& p, Slot& s, WorkerLines& w) : p_(p), s_(s), w_(w) {}
        bool isOpen() const override { return true; }
        void writeLines(const tarn::LineStore& store, std::size_t count) override {
            for (std::size_t i = 0; i < count; ++i) {
                const std::string_view line = store.line(i);
                if (w_.block->room() < line.size() + 2) p_.nextBlock(s_, w_);
                char* at = w_.block->data.get() + w_.block->used;
                std::memcpy(at, line.data(), line.size());
                at[line.size()] = '\r';
                at[line.size() + 1] = '\n';
                w_.block->used += line.size() + 2;
            }
            s_.lines += count;
        }

    private:
        Pipeline& p_;
        Slot& s_;
        WorkerLines& w_;
    };

    // One lock a unit: taking the next unit and handing in the last one are
    // the same critical section.
    void work() {
        WorkerLines lines;
        std::unique_lock lock(mutex_);
        lines.block = pool_.acquire();
        try {
            for (;;) {
                workerCv_.wait(lock, [&] { return stopping_ || next_ >= end_ || next_ < head_ + window_; });
                if (options_.startNoUnitAfter && next_ > firstUnit_ && next_ < end_ &&
                    Clock::now() >= *options_.startNoUnitAfter) {
                    end_ = next_;
                    workerCv_.notify_all();
                }
                if (stopping_ || next_ >= end_) break;
                const std::size_t unit = next_++;
                Slot& slot = slots_[unit % window_];
                slot.reset(unit);
                lock.unlock();
                const tarn::SearchRequest request = units_.request(unit);
                SlotSink sink(*this, slot, lines);
                tarn::runModeSearch(request, slot.view(), sink, options_.sieve);
                lock.lock();
                handOver(slot, lines);
                slot.done = true;
                slot.stopped = std::atomic_ref<int32_t>(slot.cells.cont).load(std::memory_order_acquire) == 0;
                if (!slot.stopped) ++finished_;
                if (finished_ - (head_ - range_.first) >= window_ / 2) writerCv_.notify_one();
            }
        } catch (...) {
            if (!lock.owns_lock()) lock.lock();
            if (!workerError_) workerError_ = std::current_exception();
            stopAll();
            writerCv_.notify_one();
        }
        pool_.release(lines.block);
    }

    // Under the lock: the unit's bytes since the last hand-over become a
    // segment of its slot.
    void handOver(Slot& slot, WorkerLines& lines) {
        if (lines.block->used == lines.begin) return;
        pool_.hold(lines.block);
        slot.segments.push_back(LineSegment{lines.block, lines.begin, lines.block->used});
        lines.begin = lines.block->used;
    }

    // The worker's block is full. While the blocks in use pass the budget
    // (each worker's own block besides), a unit other than the one being
    // written waits for its turn.
    void nextBlock(Slot& slot, WorkerLines& lines) {
        std::unique_lock lock(mutex_);
        handOver(slot, lines);
        pool_.release(lines.block);
        if (slot.unit == head_) writerCv_.notify_one();
        workerCv_.wait(lock, [&] { return stopping_ || slot.unit == head_ || pool_.bytesInUse() < budget_; });
        lines.block = pool_.acquire();
        lines.begin = 0;
    }

    void stopAll() {
        stopping_ = true;
        for (auto& s : slots_)
            if (s.unit != SIZE_MAX && !s.done) s.requestStop();
        workerCv_.notify_all();
    }

    void writeInOrder() {
        auto lastTick = Clock::now(), lastCheckpoint = lastTick;
        std::unique_lock lock(mutex_);
        while (head_ < end_) {
            writerCv_.wait_for(lock, kWriterPoll, [&] { return headHasWork() || stopping_; });
            if (!stopping_) {
                const int s = options_.watchSignals ? stopSignal() : 0;
                const bool asked = options_.stopRequest != nullptr && options_.stopRequest->load();
                if (s != 0 || asked) {
                    signal_ = s;
                    stopAll();
                }
            }
            if (stopping_) return;
            if (headHasWork()) {
                Slot& slot = slots_[head_ % window_];
                if (slot.done && slot.stopped) {
                    stopAll();
                    return;
                }
                // Its segments are queued (and checksummed) with the lock
                // let go; a finished unit has handed in all of them.
                const bool whole = slot.done;
                taking_.swap(slot.segments);
                lock.unlock();
                queue(taking_);
                lock.lock();
                if (whole) commitHead();
                if (out_.queuedBytes() >= kLineBlockBytes) writeQueued(lock);
            }
            const auto now = Clock::now();
            if (now - lastCheckpoint >= kCheckpointEvery) {
                checkpoint(lock);
                lastCheckpoint = now;
            }
            if (now - lastTick >= kTick) {
                const PipelineSnapshot snap = snapshot();
                lock.unlock();
                observer_.tick(snap);
                lock.lock();
                lastTick = now;
            }
        }
    }

    bool headHasWork() {
        const Slot& slot = slots_[head_ % window_];
        return slot.unit == head_ && (!slot.segments.empty() || slot.done);
    }

    // Segments of the head, in file order, join the output's queue; their
    // blocks are held until it is written. Writing thread only.
    void queue(std::vector<LineSegment>& segments) {
        for (const LineSegment& s : segments) {
            out_.queue(s.bytes());
            queued_.push_back(s);
        }
        segments.clear();
    }

    // Writes the queue, with the lock let go meanwhile, and frees the
    // blocks of its segments. Writing thread only.
    void writeQueued(std::unique_lock<std::mutex>& lock) {
        const Checkpoint point = committed_;  // its bytes are all in the queue or the buffer
        lock.unlock();
        out_.flush();
        if (syncer_) syncer_->written(point);
        lock.lock();
        for (const LineSegment& s : queued_) pool_.release(s.block);
        queued_.clear();
        workerCv_.notify_all();  // a worker may wait for memory
    }

    // The head unit is whole in the file or in the next write: it becomes
    // the new committed end.
    void commitHead() {
        Slot& slot = slots_[head_ % window_];
        committed_.lines += slot.lines;
        committed_.nextUnit = ++head_;
        committed_.fileLength = out_.length();  // queued bytes included
        committed_.checksum = out_.mark();
        ++unitsWrittenHere_;
        workerCv_.notify_all();
        if (options_.interruptAfterUnits != 0 && unitsWrittenHere_ == options_.interruptAfterUnits) {
            signal_ = SIGINT;
            interruptedByHook_ = true;
            stopAll();
        }
    }

    // After the workers have ended: the finished units next in line.
    void drainFinished() {
        while (head_ < end_ && !interruptedByHook_) {
            Slot& slot = slots_[head_ % window_];
            if (slot.unit != head_ || !slot.done || slot.stopped) return;
            queue(slot.segments);
            commitHead();
        }
    }

    void checkpoint(std::unique_lock<std::mutex>& lock) {
        const Checkpoint point = committed_;
        if (point.nextUnit == lastRecorded_) return;  // nothing new since the last record
        lastRecorded_ = point.nextUnit;
        // Only the writing thread writes the file, so the flush covers the
        // committed length (and perhaps part of the next unit, which a
        // resume cuts off); the syncer makes it durable and records it.
        writeQueued(lock);
    }

    // The last record, once the units have ended: as the syncer records,
    // only once the file's bytes up to it are on the disk, and synced in
    // turn, so that after a power cut the journal names no byte the disk
    // lost.
    void vouchFor(const Checkpoint& point) {
        if (journal_ == nullptr) return;
        out_.syncData();
        journal_->record(point);
        journal_->sync();
    }

    PipelineSnapshot snapshot() {
        PipelineSnapshot s;
        s.unitsWritten = head_ - range_.first;
        s.unitsFinished = finished_;
        s.linesWritten = committed_.lines;
        for (auto& slot : slots_)
            if (slot.unit != SIZE_MAX && slot.unit >= head_ && !slot.done)
                s.linesInFlight += static_cast<uint64_t>(std::max(slot.reportedLines(), 0));
        if (head_ < range_.end) s.day = units_.day(head_);
        return s;
    }

    const UnitSource& units_;
    const UnitRange range_;
    OutputFile& out_;
    JournalWriter* journal_;
    PipelineObserver& observer_;
    const PipelineOptions options_;
    const std::size_t window_;  // units in flight at most
    std::vector<Slot> slots_;
    const std::size_t budget_;  // bytes of blocks in use past which non-head units wait

    std::mutex mutex_;
    std::condition_variable workerCv_, writerCv_;
    LineBlockPool pool_;
    const std::size_t firstUnit_;
    std::size_t end_;    // the range's end, or where the units stopped starting
    std::size_t head_;   // the unit being written
    std::size_t next_;   // the next unit to start
    std::size_t finished_;
    std::size_t unitsWrittenHere_ = 0;
    // Writing thread only: segments taken from the head, and those in the
    // output's queue, in file order.
    std::vector<LineSegment> taking_, queued_;
    Checkpoint committed_;
    Checkpoint durable_;  // the journal's last record: the syncer's while it runs
    std::optional<CheckpointSyncer> syncer_;  // while the units run, when there is a journal
    std::size_t lastRecorded_;  // the last checkpoint handed to the syncer; writing thread only
    bool stopping_ = false;
    bool interruptedByHook_ = false;  // stops at exactly that many units
    int signal_ = 0;
    std::exception_ptr workerError_;
};

}  // namespace

PipelineResult runUnits(const UnitSource& units, UnitRange range, const Checkpoint& start, OutputFile& out,
                        JournalWriter* journal, PipelineObserver& observer, const PipelineOptions& options) {
    keepFreedMemory();
    Pipeline pipeline(units, range, start, out, journal, observer, options);
    return pipeline.run();
}

PipelineResult runUnits(const WorkUnits& units, UnitRange range, const Checkpoint& start, OutputFile& out,
                        JournalWriter* journal, PipelineObserver& observer, const PipelineOptions& options) {
    return runUnits(WorkUnitSource(units), range, start, out, journal, observer, options);
}

}  // namespace tarn_cli
