// What one fuzz input may cost: the bytes it may write and the time it may
// run. Both are enforced by the harness, so an input that makes the library
// write gigabytes or search for minutes is cut short; the library must then
// have stopped with whole lines.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tarn_fuzz {

// Bytes any one file of the process may reach (RLIMIT_FSIZE).
inline constexpr uint64_t kOutputCapBytes = uint64_t{8} << 20;
// Time one call of timecalc may run before its stop cell is cleared.
inline constexpr std::chrono::milliseconds kCallBudget{3000};

// Limits every file the process writes to kOutputCapBytes. A write past the
// limit then fails with EFBIG instead of killing the process: SIGXFSZ is
// caught and only noted, for outputCapReached().
void capOutputFiles();

// Whether a write reached the cap since the last reset.
bool outputCapReached();
void resetOutputCap();

// Clears a stop cell when the budget runs out, as a caller stops a search.
// The cell is written atomically, as the library reads it.
class StopAfterBudget {
public:
    StopAfterBudget(int32_t& stopCell, std::chrono::milliseconds budget);
    ~StopAfterBudget();  // ends the watcher without touching the cell further
    StopAfterBudget(const StopAfterBudget&) = delete;
    StopAfterBudget& operator=(const StopAfterBudget&) = delete;

    void finish();       // ends the watcher; called by the destructor too
    bool fired() const;  // whether it cleared the cell; read after finish()

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool fired_ = false;
    std::thread watcher_;
};

}  // namespace tarn_fuzz
