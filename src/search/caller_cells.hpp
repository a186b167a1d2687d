// The six cells the caller shares with the search while it runs.
#pragma once

#include <atomic>
#include <cstdint>

namespace tarn {

// Every access is one atomic aligned 32-bit load or store. A report stores
// the four value cells first and progressOut last, with release ordering, so
// a watcher that loads progressOut with acquire ordering sees that report's
// values. A null cell is left alone (and a null continueFlag never stops).
class CallerCells {
public:
    CallerCells(int32_t* progressOut, int32_t* resultCountOut, int32_t* continueFlag, int32_t* yearOut,
                int32_t* monthOut, int32_t* dayOut)
        : progress_(progressOut),
          count_(resultCountOut),
          continue_(continueFlag),
          year_(yearOut),
          month_(monthOut),
          day_(dayOut) {}

    bool continueRequested() const {
        return continue_ == nullptr || std::atomic_ref<int32_t>(*continue_).load(std::memory_order_acquire) != 0;
    }

    void report(int32_t linesWritten, int32_t year, int32_t month, int32_t day) const {
        store(count_, linesWritten);
        store(year_, year);
        store(month_, month);
        store(day_, day);
        if (progress_ != nullptr) std::atomic_ref<int32_t>(*progress_).store(1, std::memory_order_release);
    }

private:
    static void store(int32_t* cell, int32_t value) {
        if (cell != nullptr) std::atomic_ref<int32_t>(*cell).store(value, std::memory_order_relaxed);
    }

    int32_t* progress_;
    int32_t* count_;
    int32_t* continue_;
    int32_t* year_;
    int32_t* month_;
    int32_t* day_;
};

}  // namespace tarn
