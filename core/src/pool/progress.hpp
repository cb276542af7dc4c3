// A count of finished frames that one task of a pool job publishes and later tasks sleep on.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace daxen {

// The publishing task writes its frames, then publish()es the new count; a waiting task that
// sees a count may read every frame below it. Waiters sleep rather than spin, so a busy
// machine's cores go to the tasks that have work.
class Progress {
  public:
    std::uint64_t load() const { return value_.load(std::memory_order_acquire); }

    void publish(std::uint64_t frames) {
        value_.store(frames, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) > 0) wake();
    }

    // Wakes every waiter so that it asks its give-up condition again.
    void wake() {
        { const std::lock_guard lock(mutex_); }
        changed_.notify_all();
    }

    // Returns the count once it is at least `wanted`, or as soon as `give_up()` is true (the
    // job failed; wake() must follow whatever makes it true).
    template <typename GiveUp>
    std::uint64_t wait_for(std::uint64_t wanted, GiveUp&& give_up) {
        std::uint64_t frames = load();
        if (frames >= wanted || give_up()) return frames;
        std::unique_lock lock(mutex_);
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        changed_.wait(lock, [&] {
            frames = value_.load(std::memory_order_seq_cst);
            return frames >= wanted || give_up();
        });
        sleepers_.fetch_sub(1, std::memory_order_relaxed);
        return frames;
    }

  private:
    std::atomic<std::uint64_t> value_{0};
    std::atomic<unsigned> sleepers_{0};  // waiters inside wait_for's sleep, or about to be
    std::mutex mutex_;
    std::condition_variable changed_;
};

}  // namespace daxen
