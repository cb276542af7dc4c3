// The engine's thread pool: lazily started named threads that share out the tasks of one job.
#include "pool/thread_pool.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <system_error>
#include <utility>

namespace daxen {

// A job is published under mutex_ as a task pointer, a count and a new generation number, and the
// caller and the woken helpers then draw indices from the shared next_ until they run out or a
// task has thrown. run() holds job_mutex_ until helpers_busy_ is back to zero, so no second job
// can overwrite those fields while a helper still uses them. stop() takes job_mutex_ before
// mutex_, the same order as run().
ThreadPool::ThreadPool(const char* name_prefix) : prefix_(name_prefix) {}

ThreadPool::~ThreadPool() {
    stop();
}

void ThreadPool::run(std::size_t count, unsigned threads,
                     const std::function<void(std::size_t)>& task) {
    if (count == 0) return;
    // The caller takes a share itself: 3 tasks on 8 threads give min(7, 2) = 2 helpers.
    std::size_t helpers = threads > 1 ? std::min<std::size_t>(threads - 1, count - 1) : 0;
    std::unique_lock job(job_mutex_, std::defer_lock);
    if (helpers > 0 && !job.try_lock()) helpers = 0;  // busy with another build's job
    if (helpers > 0) {
        const std::lock_guard lock(mutex_);
        helpers = ensure_threads(helpers) ? helpers : threads_.size();
    }
    if (helpers == 0) {
        for (std::size_t i = 0; i < count; ++i) task(i);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        task_ = &task;
        count_ = count;
        next_ = 0;
        error_ = nullptr;
        helpers_wanted_ = helpers;
        // Counted before anyone wakes, so the wait below also covers a helper that has not woken
        // yet; `task` belongs to the caller and must outlive every use.
        helpers_busy_ = helpers;
        ++generation_;
    }
    wake_.notify_all();
    take_tasks();
    std::exception_ptr error;
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return helpers_busy_ == 0; });
        task_ = nullptr;
        error = std::exchange(error_, nullptr);
    }
    if (error) std::rethrow_exception(error);
}

void ThreadPool::take_tasks() {
    for (;;) {
        std::size_t i = 0;
        const std::function<void(std::size_t)>* task = nullptr;
        {
            const std::lock_guard lock(mutex_);
            // After a throw no further index is handed out; tasks already running finish.
            if (next_ >= count_ || error_) return;
            i = next_++;
            task = task_;
        }
        try {
            (*task)(i);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!error_) error_ = std::current_exception();
        }
    }
}

void ThreadPool::stop() {
    const std::lock_guard job(job_mutex_);
    std::vector<std::thread> joining;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        // Swapped out so that the joins run without mutex_, which each worker needs to see
        // stopping_ and leave.
        joining.swap(threads_);
    }
    wake_.notify_all();
    for (std::thread& t : joining) t.join();
    const std::lock_guard lock(mutex_);
    // Reset only after the joins; left set, it would end the threads of a later job at once.
    stopping_ = false;
}

std::size_t ThreadPool::started() {
    const std::lock_guard lock(mutex_);
    return threads_.size();
}

bool ThreadPool::ensure_threads(std::size_t wanted) {
    while (threads_.size() < wanted) {
        try {
            // The new thread gets the generation from before run() raises it, so it joins the
            // coming job even if it first waits after the notify.
            threads_.emplace_back(&ThreadPool::worker_loop, this, threads_.size(), generation_);
        } catch (const std::system_error&) {
            return false;  // no more threads to be had: the job runs on those there are
        }
    }
    return true;
}

void ThreadPool::worker_loop(std::size_t index, std::uint64_t seen) {
    char name[16];
    std::snprintf(name, sizeof name, "%s-%zu", prefix_, index + 1);
    pthread_setname_np(pthread_self(), name);

    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        // Such a thread was not counted in helpers_busy_, so it must skip the decrement too. With
        // 5 threads and 2 wanted, indices 0 and 1 go on.
        if (index >= helpers_wanted_) continue;  // not needed for this job
        lock.unlock();
        take_tasks();
        lock.lock();
        if (--helpers_busy_ == 0) done_.notify_one();
    }
}

namespace {

// The process-wide pool while it exists; cleared before its destructor joins its threads.
std::atomic<ThreadPool*> g_shared_pool{nullptr};

struct SharedPool : ThreadPool {
    SharedPool() : ThreadPool("daxen-render") { g_shared_pool.store(this); }
    ~SharedPool() { g_shared_pool.store(nullptr); }
};

}  // namespace

ThreadPool* render_pool() {
    static SharedPool pool;
    return g_shared_pool.load();
}

void stop_render_pool() {
    if (ThreadPool* pool = g_shared_pool.load()) pool->stop();
}

unsigned default_build_threads() {
    const unsigned hardware = std::thread::hardware_concurrency();
    // An unknown thread count, reported as 0, gives 1; 4 gives 3 and 16 gives 8.
    return std::clamp(hardware > 1 ? hardware - 1 : 1u, 1u, 8u);
}

}  // namespace daxen
