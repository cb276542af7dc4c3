// The process-wide background worker that builds beats, and each instance's share of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "beat.hpp"
#include "beat_request.hpp"
#include "beat_slot.hpp"
#include "process_context.hpp"

namespace daxen {

inline constexpr std::size_t kWorkerQueueCapacity = 4096;

// What a build produces: four stems already scaled by the peak normalisation, and the loop
// length. It may throw (std::bad_alloc for a loop too long to fit); the request is dropped.
struct BeatContent {
    BeatStems stems;
    std::uint64_t frames = 0;
};
using BuildFunction = std::function<BeatContent(const BeatRequest&)>;

// The handler body, on the worker thread: builds, checks the result is playable, and leaves
// it in the slot. A displaced beat is released after the slot is unlocked. Never throws.
void build_beat(const BuildFunction& build, BeatSlot& slot, const BeatRequest& request) noexcept;

class WorkerHandler;

// One instance's registration with the shared worker. Constructing the first client starts
// the thread ("bg-worker"); destroying the last stops and joins it. Requests run one at a
// time in posting order; a request is skipped unbuilt when a newer request of the same client
// is queued behind it, and so are requests still queued for a destroyed client. After each
// request of a live client the worker counts it in the slot's `finished`.
class WorkerClient {
  public:
    WorkerClient(std::shared_ptr<BeatSlot> slot, BuildFunction build);
    ~WorkerClient();
    WorkerClient(const WorkerClient&) = delete;
    WorkerClient& operator=(const WorkerClient&) = delete;

    // Queues a request. Never waits, never allocates; false when the queue is full or the
    // worker has been shut down. Safe from any thread while the client exists.
    bool post(const BeatRequest& request) noexcept;
    // The same, in the form the render loop is given.
    BeatPoster poster() noexcept;

  private:
    WorkerHandler* handler_;  // shared with queued requests; reference counted
};

// Asked by a build on the worker thread: whether its result can no longer be used, because
// its instance is gone or the worker is stopping. False on any other thread. Cheap enough to
// ask every few milliseconds.
bool build_should_stop() noexcept;

// build_should_stop() about the build running on the calling thread now, to be asked from
// any thread while that build runs (the threads it shares its work with included). Always
// false when called off the worker thread.
std::function<bool()> build_stop_question();

// Stops and joins the worker now, dropping every queued request (for the library's exit).
// A client made afterwards starts it again.
void shutdown_worker();

// A function run each time the worker stops, after its thread has been joined: for threads
// that builds start and that must not outlive the worker. Set it once, from any thread.
void set_worker_stop_hook(void (*hook)()) noexcept;

// A function given the stems of every beat the worker lets go of (one the render loop handed
// back or one never taken), on the worker thread, instead of freeing them there: for storage
// that the next build may reuse. Set it once, from any thread.
void set_worker_recycle_hook(void (*hook)(BeatStems&& stems) noexcept) noexcept;

// A function run on the worker thread once it has had nothing to do for a while after a
// build: for storage kept for the next build that an idle plug-in should give back. Set it
// once, from any thread.
void set_worker_idle_hook(void (*hook)() noexcept) noexcept;

// Whether the worker thread exists (for tests and diagnostics).
bool worker_running();

}  // namespace daxen
