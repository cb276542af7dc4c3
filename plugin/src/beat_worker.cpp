// The process-wide background worker that builds beats, and each instance's share of it.
#include "beat_worker.hpp"

#include <pthread.h>
#include <semaphore.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

#include "bounded_queue.hpp"

namespace daxen {

// One instance's share of the worker: its slot and build function. Reference counted by the
// instance and by every request of it still queued, so that requests outliving the instance
// can be dropped safely. Freed by whoever lets go last. Every post of the instance draws the
// next ticket; a queued request whose ticket is no longer the latest has been superseded by a
// newer request of the same instance queued behind it.
class WorkerHandler {
  public:
    WorkerHandler(std::shared_ptr<BeatSlot> s, BuildFunction b)
        : slot(std::move(s)), build(std::move(b)) {}

    void retain() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    // Posting threads: the ticket of a new request. A request that could not be queued
    // gives its ticket back unless a newer one was drawn meanwhile.
    std::uint64_t draw_ticket() noexcept {
        return latest_.fetch_add(1, std::memory_order_acq_rel) + 1;
    }
    void return_ticket(std::uint64_t ticket) noexcept {
        latest_.compare_exchange_strong(ticket, ticket - 1, std::memory_order_acq_rel);
    }
    // Whether a newer request of this instance has been posted since the one with `ticket`.
    bool superseded(std::uint64_t ticket) const noexcept {
        return latest_.load(std::memory_order_acquire) != ticket;
    }

    const std::shared_ptr<BeatSlot> slot;
    const BuildFunction build;
    std::atomic<bool> alive{true};

  private:
    std::atomic<std::uint32_t> refs_{1};
    std::atomic<std::uint64_t> latest_{0};
};

namespace {

std::atomic<void (*)()> g_stop_hook{nullptr};
std::atomic<void (*)(BeatStems&&) noexcept> g_recycle_hook{nullptr};
std::atomic<void (*)() noexcept> g_idle_hook{nullptr};

// How long the worker waits with nothing to do after a build before it runs the idle hook.
constexpr auto kIdleAfter = std::chrono::seconds(2);

void run_stop_hook() noexcept {
    if (void (*hook)() = g_stop_hook.load()) {
        try {
            hook();
        } catch (...) {
        }
    }
}

struct QueuedRequest {
    BeatRequest request;
    WorkerHandler* handler;
    std::uint64_t ticket;
};

// Worker thread: the request being built, null between builds.
thread_local const QueuedRequest* running_build = nullptr;

// Tells the instance that the worker is done with one of its requests.
void mark_finished(BeatSlot& slot) {
    {
        const std::lock_guard lock(slot.mutex);
        ++slot.finished;
    }
    slot.changed.notify_all();
}

// The one thread and queue shared by every instance in the process.
class Worker {
  public:
    Worker() { sem_init(&wake_, 0, 0); }
    ~Worker() {
        // Last resort when the library goes away with instances still alive.
        const std::lock_guard lock(lifecycle_);
        stop_locked();
        sem_destroy(&wake_);
    }

    void add_client() {
        const std::lock_guard lock(lifecycle_);
        ++clients_;
        start_locked();
    }

    void remove_client() {
        const std::lock_guard lock(lifecycle_);
        if (clients_ > 0) --clients_;
        if (clients_ == 0) stop_locked();
    }

    void shutdown() {
        const std::lock_guard lock(lifecycle_);
        stop_locked();
    }

    bool running() {
        const std::lock_guard lock(lifecycle_);
        return thread_.joinable();
    }

    // Whether the thread has been asked to end (any thread).
    bool stopping() const noexcept { return stopping_.load(std::memory_order_acquire); }

    bool post(const BeatRequest& request, WorkerHandler* handler) noexcept {
        if (!accepting_.load(std::memory_order_acquire)) return false;
        handler->retain();
        const std::uint64_t ticket = handler->draw_ticket();
        if (!queue_.try_push({request, handler, ticket})) {
            handler->return_ticket(ticket);
            handler->release();  // never the last reference: the instance holds one
            return false;
        }
        sem_post(&wake_);
        return true;
    }

  private:
    void start_locked() {
        if (thread_.joinable()) return;
        stopping_.store(false, std::memory_order_relaxed);
        try {
            thread_ = std::thread([this] { run(); });
        } catch (...) {
            return;  // no thread: posts stay refused and the instance stays silent
        }
        accepting_.store(true, std::memory_order_release);
    }

    void stop_locked() {
        accepting_.store(false, std::memory_order_release);
        if (!thread_.joinable()) return;
        stopping_.store(true, std::memory_order_release);
        sem_post(&wake_);
        thread_.join();
        QueuedRequest item{};
        while (queue_.try_pop(item)) item.handler->release();
        while (sem_trywait(&wake_) == 0) {
        }
        run_stop_hook();  // no build runs any more
    }

    void run() {
        pthread_setname_np(pthread_self(), "bg-worker");
        bool built_since_idle = false;
        for (;;) {
            if (built_since_idle && !wait_for_wake(kIdleAfter)) {
                built_since_idle = false;
                if (void (*hook)() noexcept = g_idle_hook.load()) hook();
                continue;
            }
            if (!built_since_idle) {
                while (sem_wait(&wake_) != 0 && errno == EINTR) {
                }
            }
            if (stopping_.load(std::memory_order_acquire)) return;
            built_since_idle = true;
            QueuedRequest item{};
            // A wake-up promises a request; its producer may still be writing it.
            while (!queue_.try_pop(item)) {
                if (stopping_.load(std::memory_order_acquire)) return;
                std::this_thread::yield();
            }
            WorkerHandler& handler = *item.handler;
            if (handler.alive.load(std::memory_order_acquire)) {
                // A superseded beat could never be taken over: the render loop only takes
                // the beat of the key it posted last.
                if (!handler.superseded(item.ticket)) {
                    running_build = &item;
                    build_beat(handler.build, *handler.slot, item.request);
                    running_build = nullptr;
                }
                mark_finished(*handler.slot);
            }
            handler.release();
        }
    }

    // Waits for a wake-up at most `wait`; false when none came in that time.
    bool wait_for_wake(std::chrono::nanoseconds wait) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const auto deadline_ns =
            std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) + wait;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline_ns);
        const timespec deadline{static_cast<time_t>(seconds.count()),
                                static_cast<long>((deadline_ns - seconds).count())};
        for (;;) {
            if (sem_clockwait(&wake_, CLOCK_MONOTONIC, &deadline) == 0) return true;
            if (errno != EINTR) return false;
        }
    }

    std::mutex lifecycle_;  // guards clients_ and thread_
    std::size_t clients_ = 0;
    std::thread thread_;
    std::atomic<bool> accepting_{false};
    std::atomic<bool> stopping_{false};
    sem_t wake_;
    BoundedQueue<QueuedRequest, kWorkerQueueCapacity> queue_;
};

Worker& worker() {
    static Worker instance;
    return instance;
}

bool post_to_handler(void* context, const BeatRequest& request) noexcept {
    return worker().post(request, static_cast<WorkerHandler*>(context));
}

}  // namespace

void build_beat(const BuildFunction& build, BeatSlot& slot, const BeatRequest& request) noexcept {
    if (!build) return;
    std::unique_ptr<Beat> beat;
    try {
        BeatContent content = build(request);
        beat = std::make_unique<Beat>(std::move(content.stems), request, content.frames);
    } catch (...) {
        return;  // cannot be built (out of memory, ...): the playing beat plays on
    }
    if (!is_playable(*beat)) return;
    std::unique_ptr<Beat> displaced;
    {
        const std::lock_guard lock(slot.mutex);
        displaced = std::move(slot.beat);
        slot.beat = std::move(beat);
    }
    slot.changed.notify_all();
    // displaced is released here, outside the lock, its stems kept for reuse where wanted
    if (displaced == nullptr) return;
    if (void (*hook)(BeatStems &&) noexcept = g_recycle_hook.load())
        hook(std::move(displaced->stems));
}

WorkerClient::WorkerClient(std::shared_ptr<BeatSlot> slot, BuildFunction build)
    : handler_(new WorkerHandler(std::move(slot), std::move(build))) {
    worker().add_client();
}

WorkerClient::~WorkerClient() {
    handler_->alive.store(false, std::memory_order_release);
    handler_->release();
    worker().remove_client();
}

bool WorkerClient::post(const BeatRequest& request) noexcept {
    return worker().post(request, handler_);
}

BeatPoster WorkerClient::poster() noexcept {
    return BeatPoster{&post_to_handler, handler_};
}

namespace {

bool should_stop(const QueuedRequest* running) noexcept {
    if (running == nullptr) return false;
    const WorkerHandler& handler = *running->handler;
    return !handler.alive.load(std::memory_order_acquire) || handler.superseded(running->ticket) ||
           worker().stopping();
}

}  // namespace

bool build_should_stop() noexcept {
    return should_stop(running_build);
}

std::function<bool()> build_stop_question() {
    const QueuedRequest* running = running_build;
    if (running == nullptr) return [] { return false; };
    // The request outlives its build, and with it every task of the build's threads.
    return [running] { return should_stop(running); };
}

void shutdown_worker() {
    worker().shutdown();
}

void set_worker_stop_hook(void (*hook)()) noexcept {
    g_stop_hook.store(hook);
}

void set_worker_recycle_hook(void (*hook)(BeatStems&& stems) noexcept) noexcept {
    g_recycle_hook.store(hook);
}

void set_worker_idle_hook(void (*hook)() noexcept) noexcept {
    g_idle_hook.store(hook);
}

bool worker_running() {
    return worker().running();
}

}  // namespace daxen
