/*
 * Bounds file size through a process-wide resource limit and call time through a watcher thread.
 * The signal handler and the reset share one flag, so it has to be cleared before a call and read
 * after it.
 */
#include "fuzz/output_limits.hpp"

#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tarn_fuzz {
namespace {

volatile sig_atomic_t capReached = 0;

void noteCapReached(int) { capReached = 1; }

}  // namespace

void capOutputFiles() {
    struct sigaction action {};
    action.sa_handler = noteCapReached;
    sigemptyset(&action.sa_mask);
    rlimit limit{};
    if (::sigaction(SIGXFSZ, &action, nullptr) != 0 || ::getrlimit(RLIMIT_FSIZE, &limit) != 0) std::abort();
    limit.rlim_cur = static_cast<rlim_t>(kOutputCapBytes);
    // A soft limit above the hard one would make setrlimit fail.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < limit.rlim_cur) limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        std::perror("tarn fuzz: setrlimit(RLIMIT_FSIZE)");
        std::abort();
    }
}

bool outputCapReached() { return capReached != 0; }
void resetOutputCap() { capReached = 0; }

// The thread starts here, so watcher_ has to stay the last member: the mutex, condition and flags
// it uses are then already built.
StopAfterBudget::StopAfterBudget(int32_t& stopCell, std::chrono::milliseconds budget)
    : watcher_([this, &stopCell, budget] {
          std::unique_lock lock(mutex_);
          // True when finish() set done_, even before this wait began; false when the budget ran
          // out.
          if (wake_.wait_for(lock, budget, [this] { return done_; })) return;
          fired_ = true;
          std::atomic_ref<int32_t>(stopCell).store(0, std::memory_order_release);
      }) {}

StopAfterBudget::~StopAfterBudget() { finish(); }

void StopAfterBudget::finish() {
    // A second call, such as the destructor's, finds the thread already joined.
    if (!watcher_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    wake_.notify_one();
    watcher_.join();
}

bool StopAfterBudget::fired() const { return fired_; }

}  // namespace tarn_fuzz
