// The engine's own small pool of named threads, for the independent pieces of one build.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace daxen {

// Threads start on first use, as many as the widest job so far asked for, and run until
// stop(), which joins them; a later job starts them again. One job runs at a time: a caller
// that finds the pool busy runs its tasks itself. The calling thread always takes part, so a
// job for one thread runs entirely on the caller and starts nothing.
class ThreadPool {
  public:
    // Threads are named "<prefix>-<n>" (at most 15 characters on Linux).
    explicit ThreadPool(const char* name_prefix);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Runs task(i) for every i in [0, count) on at most `threads` threads, the caller included,
    // and returns when all have finished. Tasks are taken in index order, each exactly once.
    // If tasks throw, the first exception is rethrown here once every task has ended.
    void run(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task);

    // Joins every thread; waits for a running job first. Safe to call at any time but from a
    // task.
    void stop();

    // Threads currently started (for tests and diagnostics).
    std::size_t started();

  private:
    void worker_loop(std::size_t index, std::uint64_t seen);
    void take_tasks();
    bool ensure_threads(std::size_t wanted);

    const char* prefix_;
    std::mutex job_mutex_;  // held by the caller of run() for its whole job

    // Everything below is guarded by mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;  // a new job or stop
    std::condition_variable done_;  // the last helper left the job
    std::vector<std::thread> threads_;
    std::uint64_t generation_ = 0;  // counts jobs; a helper joins each new one once
    bool stopping_ = false;
    std::size_t helpers_wanted_ = 0;  // threads of the pool that take part in the job
    std::size_t helpers_busy_ = 0;    // of those, how many have not yet finished
    const std::function<void(std::size_t)>* task_ = nullptr;
    std::size_t count_ = 0;
    std::size_t next_ = 0;      // the next task index to hand out
    std::exception_ptr error_;  // the first exception a task threw
};

// The process-wide pool that builds use; null once it has been destroyed at exit, when builds
// still running then go on without it.
ThreadPool* render_pool();

// How one build shares out its work: at most `threads` threads of the process-wide pool, the
// calling thread included. With 1 every task runs on the caller, in index order.
struct Parallel {
    unsigned threads = 1;

    void for_each(std::size_t count, const std::function<void(std::size_t)>& task) const {
        ThreadPool* pool = threads > 1 && count > 1 ? render_pool() : nullptr;
        if (pool == nullptr) {
            for (std::size_t i = 0; i < count; ++i) task(i);
            return;
        }
        pool->run(count, threads, task);
    }
};

// Stops the process-wide pool if it was ever started; for the library's shut-down paths. Does
// nothing once the pool has been destroyed at exit.
void stop_render_pool();

// Threads a build may use by default: the hardware's threads less one, held to 1..8.
unsigned default_build_threads();

}  // namespace daxen
