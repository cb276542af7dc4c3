// Wakes the idle workers of one pool job when any of them may find new work.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace daxen {

// A worker that found nothing to do reads epoch(), looks for work once more, and if there is
// still none sleeps until the epoch moves: so a notify() after new work is published is never
// missed. Idle workers sleep rather than spin, so a busy machine's cores go to the work.
class WorkSignal {
  public:
    std::uint64_t epoch() const { return epoch_.load(std::memory_order_seq_cst); }

    // After new work became available: wakes one sleeper, who takes it. The notifier goes on
    // looking for work itself, so work that appears with others asleep is still done.
    void notify() { bump(false); }

    // When the job has ended or failed: every sleeper must see it.
    void notify_all() { bump(true); }

    // Sleeps until the epoch differs from `seen`.
    void wait(std::uint64_t seen) {
        std::unique_lock lock(mutex_);
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        changed_.wait(lock, [&] { return epoch_.load(std::memory_order_seq_cst) != seen; });
        sleepers_.fetch_sub(1, std::memory_order_relaxed);
    }

  private:
    void bump(bool all) {
        epoch_.fetch_add(1, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
        { const std::lock_guard lock(mutex_); }
        if (all) {
            changed_.notify_all();
        } else {
            changed_.notify_one();
        }
    }

    std::atomic<std::uint64_t> epoch_{0};
    std::atomic<unsigned> sleepers_{0};  // workers inside wait(), or about to be
    std::mutex mutex_;
    std::condition_variable changed_;
};

}  // namespace daxen
