#include "engine/unit_pipeline.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/allocator_tuning.hpp"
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
constexpr std::size_t kStreamBytes = 1u << 20;  // a head unit's lines worth writing at once
constexpr auto kCheckpointEvery = std::chrono::milliseconds(500);
// Bytes the units in flight may hold between them: past it, a unit that
// has lines to hand over waits until it is the one being written. (Each
// thread also holds the lines of the key combination in hand, which the
// core hands over whole.)
constexpr std::size_t kMemoryBudget = 256u << 20;
// Units in flight a thread: enough that a writer kept off its core for a
// few milliseconds (a busy machine) does not stall the workers even when a
// unit takes only tens of microseconds.
constexpr std::size_t kUnitsAheadPerThread = 64;

// One unit in flight: its own cells and the lines it has not yet handed to
// the file. A cache line of its own: its worker writes the cells while other
// workers write theirs.
struct alignas(64) Slot {
    std::size_t unit = SIZE_MAX;
    std::string pending;
    uint64_t lines = 0;
    bool done = false;
    bool stopped = false;  // its search was asked to stop: discarded
    struct alignas(4) Cells {
        int32_t progress = 0, count = 0, cont = 1, year = 0, month = 0, day = 0;
    } cells;

    void reset(std::size_t u) {
        unit = u;
        pending.clear();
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

class Pipeline {
public:
    Pipeline(const WorkUnits& units, UnitRange range, const Checkpoint& start, OutputFile& out, JournalWriter* journal,
             PipelineObserver& observer, const PipelineOptions& options)
        : units_(units),
          range_(range),
          out_(out),
          journal_(journal),
          observer_(observer),
          options_(options),
          window_(static_cast<std::size_t>(std::max(options.threads, 1)) * kUnitsAheadPerThread),
          slots_(window_),
          head_(start.nextUnit),
          next_(start.nextUnit),
          finished_(start.nextUnit - range.first),
          committed_(start),
          durable_(start),
          lastRecorded_(start.nextUnit) {}

    PipelineResult run() {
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
        PipelineResult result;
        if (!failure) {
            try {
                drainFinished();  // units that finished whole before the stop
                out_.truncate(committed_.fileLength);
                durable_ = committed_;
                if (journal_ != nullptr) journal_->record(committed_);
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
    // The sink of one unit: whole key combinations, appended to the slot.
    class SlotSink final : public tarn::LineSink {
    public:
        SlotSink(Pipeline& p, Slot& s) : p_(p), s_(s) {}
        bool isOpen() const override { return true; }
        void writeLines(const tarn::LineStore& store, std::size_t count) override {
            std::string bytes;
            for (std::size_t i = 0; i < count; ++i) {
                bytes += store.line(i);
                bytes += "\r\n";
            }
            p_.append(s_, std::move(bytes), count);
        }

    private:
        Pipeline& p_;
        Slot& s_;
    };

    void work() {
        try {
            for (;;) {
                Slot* slot = nullptr;
                std::size_t unit = 0;
                {
                    std::unique_lock lock(mutex_);
                    workerCv_.wait(lock, [&] { return stopping_ || next_ >= range_.end || next_ < head_ + window_; });
                    if (stopping_ || next_ >= range_.end) return;
                    unit = next_++;
                    slot = &slots_[unit % window_];
                    slot->reset(unit);
                }
                const tarn::SearchRequest request = units_.request(unit);
                SlotSink sink(*this, *slot);
                tarn::runModeSearch(request, slot->view(), sink);
                std::lock_guard lock(mutex_);
                slot->done = true;
                slot->stopped = std::atomic_ref<int32_t>(slot->cells.cont).load(std::memory_order_acquire) == 0;
                if (!slot->stopped) ++finished_;
                if (finished_ - (head_ - range_.first) >= window_ / 2) writerCv_.notify_one();
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!workerError_) workerError_ = std::current_exception();
            stopAll();
            writerCv_.notify_one();
        }
    }

    // While the units in flight hold more than the budget, a unit other than
    // the one being written waits after handing over its lines.
    void append(Slot& slot, std::string bytes, std::size_t lines) {
        std::unique_lock lock(mutex_);
        pendingBytes_ += bytes.size();
        if (slot.pending.empty())
            slot.pending = std::move(bytes);
        else
            slot.pending += bytes;
        slot.lines += lines;
        if ((slot.unit == head_ && slot.pending.size() >= kStreamBytes) || pendingBytes_ > kMemoryBudget / 2)
            writerCv_.notify_one();
        workerCv_.wait(lock, [&] { return stopping_ || slot.unit == head_ || pendingBytes_ <= kMemoryBudget; });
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
        while (head_ < range_.end) {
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
                std::string bytes = std::move(slot.pending);
                slot.pending.clear();
                pendingBytes_ -= bytes.size();
                const bool finished = slot.done && !slot.stopped;
                const bool stopped = slot.done && slot.stopped;
                workerCv_.notify_all();  // room in the slot again
                lock.unlock();
                out_.write(bytes);
                lock.lock();
                if (stopped) {
                    stopAll();
                    return;
                }
                if (finished && slot.pending.empty()) commitHead(slot);
            }
            const auto now = Clock::now();
            if (now - lastCheckpoint >= kCheckpointEvery) {
                lock.unlock();
                checkpoint();
                lock.lock();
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
        return slot.unit == head_ && (!slot.pending.empty() || slot.done);
    }

    // The head unit is whole in the file: it becomes the new committed end.
    void commitHead(Slot& slot) {
        committed_.lines += slot.lines;
        committed_.nextUnit = ++head_;
        committed_.fileLength = out_.length();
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
        while (head_ < range_.end && !interruptedByHook_) {
            Slot& slot = slots_[head_ % window_];
            if (slot.unit != head_ || !slot.done || slot.stopped) return;
            out_.write(slot.pending);
            pendingBytes_ -= slot.pending.size();
            slot.pending.clear();
            commitHead(slot);
        }
    }

    void checkpoint() {
        Checkpoint point;
        {
            std::lock_guard lock(mutex_);
            point = committed_;
        }
        if (point.nextUnit == lastRecorded_) return;  // nothing new since the last record
        lastRecorded_ = point.nextUnit;
        // Only the writing thread writes the file, so the flush covers the
        // committed length (and perhaps part of the next unit, which a
        // resume cuts off).
        out_.flush();
        durable_ = point;
        if (journal_ != nullptr) journal_->record(point);
    }

    PipelineSnapshot snapshot() {
        PipelineSnapshot s;
        s.unitsWritten = head_ - range_.first;
        s.unitsFinished = finished_;
        s.linesWritten = committed_.lines;
        for (auto& slot : slots_)
            if (slot.unit != SIZE_MAX && slot.unit >= head_ && !slot.done)
                s.linesInFlight += static_cast<uint64_t>(std::max(slot.reportedLines(), 0));
        if (head_ < range_.end) s.day = units_.point(head_).date;
        return s;
    }

    const WorkUnits& units_;
    const UnitRange range_;
    OutputFile& out_;
    JournalWriter* journal_;
    PipelineObserver& observer_;
    const PipelineOptions options_;
    const std::size_t window_;  // units in flight at most
    std::vector<Slot> slots_;

    std::mutex mutex_;
    std::condition_variable workerCv_, writerCv_;
    std::size_t head_;   // the unit being written
    std::size_t next_;   // the next unit to start
    std::size_t finished_;
    std::size_t unitsWrittenHere_ = 0;
    std::size_t pendingBytes_ = 0;  // lines held by the units in flight
    Checkpoint committed_;
    Checkpoint durable_;  // the last checkpoint flushed to the file; writing thread only
    std::size_t lastRecorded_;  // the journal's last record; writing thread only
    bool stopping_ = false;
    bool interruptedByHook_ = false;  // stops at exactly that many units
    int signal_ = 0;
    std::exception_ptr workerError_;
};

}  // namespace

PipelineResult runUnits(const WorkUnits& units, UnitRange range, const Checkpoint& start, OutputFile& out,
                        JournalWriter* journal, PipelineObserver& observer, const PipelineOptions& options) {
    keepFreedMemory();
    Pipeline pipeline(units, range, start, out, journal, observer, options);
    return pipeline.run();
}

}  // namespace tarn_cli
